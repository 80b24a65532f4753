// The palette, the shortcuts dialog, timeline zoom, full screen and the canvas's zoom.
import { NOTHING_SELECTED, targetItems, type Item } from "./rules";
import { AVAILABLE, disabled, HIDDEN, type Command, type CommandState } from "./types";

function span(item: Item): [number, number] {
  if (item.kind === "clip") return [item.clip.timelineStartMs, item.clip.timelineEndMs];
  if (item.kind === "marker") return [item.marker.atMs, item.marker.atMs + item.marker.durationMs];
  const { range } = item.kind === "overlay" ? item.overlay : item.layer;
  return [range.start, range.end];
}

function setting(
  id: string,
  label: string,
  read: (s: CommandState) => boolean,
  write: (e: Parameters<Command["run"]>[0], on: boolean) => void,
): Command {
  return {
    id,
    label,
    category: "View",
    checked: (c) => read(c.state),
    when: () => AVAILABLE,
    run: (e, c) => write(e, !read(c.state)),
  };
}

const CANVAS_ZOOMS = [
  ["fit", "Fit the canvas to the window", "fit"],
  ["actual", "Canvas at the clip’s own pixels", 1],
  ["double", "Canvas at twice the clip’s pixels", 2],
] as const;

export const VIEW_COMMANDS: readonly Command[] = [
  {
    id: "view.commandPalette",
    label: "Show all commands",
    category: "View",
    palette: false,
    when: () => AVAILABLE,
    run: (e) => e.surfaces.openPalette(),
  },
  {
    id: "view.shortcuts",
    label: "Keyboard shortcuts",
    category: "View",
    when: () => AVAILABLE,
    run: (e) => e.surfaces.openShortcuts(),
  },
  {
    id: "view.zoomIn",
    label: "Zoom in on the timeline",
    category: "View",
    group: "zoom",
    when: () => AVAILABLE,
    run: (e) => e.surfaces.zoomTimeline("in"),
  },
  {
    id: "view.zoomOut",
    label: "Zoom out on the timeline",
    category: "View",
    group: "zoom",
    when: () => AVAILABLE,
    run: (e) => e.surfaces.zoomTimeline("out"),
  },
  {
    id: "view.zoomToFit",
    label: "Zoom timeline to fit",
    category: "View",
    menus: ["timeline"],
    group: "zoom",
    when: () => AVAILABLE,
    run: (e) => e.surfaces.zoomTimeline("fit"),
  },
  {
    id: "view.zoomToSelection",
    label: "Zoom timeline to selection",
    category: "View",
    menus: ["clip", "overlay", "items"],
    group: "zoom",
    when: (c) => (targetItems(c).length === 0 ? disabled(NOTHING_SELECTED) : AVAILABLE),
    run: (e, c) => {
      const spans = targetItems(c).map(span);
      e.surfaces.zoomTimeline({ startMs: Math.min(...spans.map(([s]) => s)), endMs: Math.max(...spans.map(([, end]) => end)) });
    },
  },
  setting(
    "view.followPlayhead",
    "Follow the playhead while it plays",
    (s) => s.following,
    (e, on) => e.store.setFollowing(on),
  ),
  setting(
    "view.toggleSnapping",
    "Snap to edges while dragging",
    (s) => s.snapping,
    (e, on) => e.store.setSnapping(on),
  ),
  {
    ...setting(
      "view.fullscreen",
      "Watch full screen",
      (s) => s.theatre,
      (e, on) => e.store.setTheatre(on),
    ),
    menus: ["canvas"],
    group: "watch",
  },
  {
    id: "view.leaveFullscreen",
    label: "Leave full screen",
    category: "View",
    group: "watch",
    when: (c) => (c.state.theatre ? AVAILABLE : HIDDEN),
    run: (e) => e.store.setTheatre(false),
  },
  ...CANVAS_ZOOMS.map(([name, label, zoom]): Command => ({
    id: `view.canvas.${name}`,
    label,
    category: "View",
    menus: ["canvas"],
    group: "canvas-zoom",
    checked: (c) => c.state.canvasZoom === zoom,
    when: () => AVAILABLE,
    run: (e) => e.store.setCanvasZoom(zoom),
  })),
];
