// Commands on the picture: placing, ordering, framing and cropping overlays, the preview and its guides.
import type { Area } from "../model/document";
import type { Overlay } from "../model/document-layers";
import { overlayFramingKind, overlayFramingRefusal, withOverlayFraming, type OverlayFramingKind } from "../model/overlay-rules";
import { overlayTrack } from "../model/sequence";
import { clamp } from "../model/timecode";
import { held, isLocked, lockText, partialLabel, targetItems } from "./rules";
import {
  AVAILABLE,
  disabled,
  HIDDEN,
  type Availability,
  type Command,
  type CommandContext,
  type CommandEditor,
  type Guide,
  type PreviewQuality,
} from "./types";

const round4 = (n: number) => Math.round(n * 10_000) / 10_000;
const keepInside = (r: Area): Area => ({
  ...r,
  x: round4(clamp(r.x, 0, 1 - r.width)),
  y: round4(clamp(r.y, 0, 1 - r.height)),
});

const targetOverlays = (c: CommandContext): Overlay[] =>
  targetItems(c).flatMap((item) => (item.kind === "overlay" ? [item.overlay] : []));

/** Overlays placed as boxes in the frame: not filling it, not in a corner, not b-roll framed against the speaker. */
const placed = (o: Overlay) => o.placement === "rect" && o.area !== null && o.framing === null;

interface Placing {
  overlays: Overlay[];
  availability: Availability;
}

function placing(c: CommandContext): Placing {
  const asked = targetOverlays(c).filter(placed);
  if (asked.length === 0) return { overlays: [], availability: HIDDEN };
  const hold = held(c);
  if (hold) return { overlays: [], availability: hold };
  const overlays = asked.filter((o) => !isLocked(c, overlayTrack(o)));
  if (overlays.length === 0) return { overlays, availability: disabled(lockText(asked.map(overlayTrack))) };
  const partial = overlays.length < asked.length ? { applies: overlays.length, of: asked.length } : undefined;
  return { overlays, availability: partial ? { state: "available", partial } : AVAILABLE };
}

function sendOverlays(
  e: CommandEditor,
  c: CommandContext,
  change: (o: Overlay) => Overlay,
  ids: Set<string>,
  describing: string,
  coalesce?: string,
) {
  const overlays = c.state.view.overlays.map((o) => (ids.has(o.id) ? change(o) : o));
  e.store.run({ kind: "overlays", overlays, describing }, coalesce);
}

const idsOf = (overlays: readonly Overlay[]) => new Set(overlays.map((o) => o.id));

const DIRECTIONS = [
  ["Left", "left", -1, 0],
  ["Right", "right", 1, 0],
  ["Up", "up", 0, -1],
  ["Down", "down", 0, 1],
] as const;

function overlayNudges(): Command[] {
  return [false, true].flatMap((more) =>
    DIRECTIONS.map(([name, word, dx, dy]): Command => {
      const label = `Nudge ${word}${more ? " further" : ""}`;
      const by = more ? 0.05 : 0.01;
      const availability = (c: CommandContext) => (c.state.reframing || c.state.cropping ? HIDDEN : placing(c).availability);
      return {
        id: `overlay.nudge${name}${more ? "More" : ""}`,
        label: (c) => partialLabel(label, availability(c)),
        category: "Canvas",
        palette: false,
        when: availability,
        run: (e, c) => {
          const ids = idsOf(placing(c).overlays);
          const move = (o: Overlay) => ({
            ...o,
            area: keepInside({ ...o.area!, x: o.area!.x + dx * by, y: o.area!.y + dy * by }),
          });
          // Holding the key makes one undo step per set of overlays.
          sendOverlays(e, c, move, ids, "nudging", `overlay-nudge:${[...ids].sort().join(",")}`);
        },
      };
    }),
  );
}

function centring(id: string, label: string, across: boolean): Command {
  return {
    id,
    label,
    category: "Canvas",
    menus: ["overlay", "items"],
    group: "align",
    when: (c) => placing(c).availability,
    run: (e, c) => {
      const centre = (o: Overlay) => {
        const r = o.area!;
        return { ...o, area: keepInside(across ? { ...r, x: (1 - r.width) / 2 } : { ...r, y: (1 - r.height) / 2 }) };
      };
      sendOverlays(e, c, centre, idsOf(placing(c).overlays), "centring");
    },
  };
}

const KIND_NAME: Readonly<Record<string, string>> = { text: "text", video: "b-roll", image: "image" };

/** The one overlay a single-item command acts on. */
function oneOverlay({ target, state }: CommandContext): Overlay | undefined {
  return target.kind === "overlay" ? state.view.overlays.find((o) => o.id === target.id) : undefined;
}

function lockedOverlay(c: CommandContext, o: Overlay): Availability | null {
  return isLocked(c, overlayTrack(o)) ? disabled(lockText([overlayTrack(o)])) : held(c);
}

function arrange(id: string, label: string, toIndex: (at: number, count: number) => number): Command {
  const forward = toIndex(0, 2) > 0;
  return {
    id,
    label,
    category: "Canvas",
    menus: ["overlay"],
    group: "arrange",
    when: (c) => {
      const o = oneOverlay(c);
      if (!o) return HIDDEN;
      const refusal = lockedOverlay(c, o);
      if (refusal) return refusal;
      const overlays = c.state.view.overlays;
      const at = overlays.indexOf(o);
      if (toIndex(at, overlays.length) === at) {
        return disabled(`This ${KIND_NAME[o.kind] ?? o.kind} is already ${forward ? "in front of" : "behind"} everything.`);
      }
      return AVAILABLE;
    },
    run: (e, c) => {
      const o = oneOverlay(c)!;
      const overlays = c.state.view.overlays.filter((x) => x !== o);
      const to = toIndex(c.state.view.overlays.indexOf(o), c.state.view.overlays.length);
      overlays.splice(to, 0, o);
      e.store.run({ kind: "overlays", overlays, describing: "arranging" });
      // Overlays are addressed by their place in the drawing order.
      e.store.select({ kind: "overlay", id: `${o.id.replace(/-\d+$/, "")}-${to}` });
    },
  };
}

const OVERLAY_FRAMINGS: readonly [string, OverlayFramingKind, string, string][] = [
  ["fill", "fill", "Fill", "filling the frame with the b-roll"],
  ["pictureInPicture", "picture_in_picture", "Picture-in-picture", "putting the speaker in a window over the b-roll"],
  ["split", "split", "Split", "splitting the frame between the b-roll and the speaker"],
];

function overlayFraming([name, kind, label, describing]: (typeof OVERLAY_FRAMINGS)[number]): Command {
  return {
    id: `overlay.framing.${name}`,
    label,
    category: "Canvas",
    menus: ["overlay"],
    group: "framing",
    checked: (c) => {
      const o = oneOverlay(c);
      return o !== undefined && overlayFramingKind(o) === kind;
    },
    when: (c) => {
      const o = oneOverlay(c);
      if (!o || o.kind !== "video") return HIDDEN;
      const refusal = lockedOverlay(c, o);
      if (refusal) return refusal;
      const { frame, overlays } = c.state.view;
      const refused = overlayFramingRefusal(o, kind, overlays, frame.aspectRatio);
      if (refused) return disabled(refused);
      return AVAILABLE;
    },
    run: (e, c) => {
      const o = oneOverlay(c)!;
      sendOverlays(e, c, (x) => withOverlayFraming(x, kind), idsOf([o]), describing);
    },
  };
}

const croppingOverlay = ({ state }: CommandContext) => state.view.overlays.find((o) => o.id === state.cropping);
const WHOLE_PICTURE = { x: 0.5, y: 0.5, zoom: 1 };
const isCropped = (o: Overlay) => o.crop.zoom !== 1;

function cropCommands(): Command[] {
  const pans = DIRECTIONS.map(([name, word, dx, dy]): Command => ({
    id: `overlay.crop.pan${name}`,
    label: `Move the cropped picture ${word}`,
    category: "Canvas",
    palette: false,
    when: (c) => {
      const o = croppingOverlay(c);
      return o ? (lockedOverlay(c, o) ?? AVAILABLE) : HIDDEN;
    },
    run: (e, c) => {
      const o = croppingOverlay(c)!;
      const { x, y, zoom } = o.crop;
      const half = 0.5 / zoom;
      // The picture moves one way when the window onto it moves the other.
      const step = 0.02 / zoom;
      const crop = { zoom, x: round4(clamp(x - dx * step, half, 1 - half)), y: round4(clamp(y - dy * step, half, 1 - half)) };
      sendOverlays(e, c, (overlay) => ({ ...overlay, crop }), idsOf([o]), "cropping", `crop-pan:${o.id}`);
    },
  }));
  return [
    {
      id: "overlay.crop",
      label: "Crop",
      category: "Canvas",
      menus: ["overlay"],
      group: "crop",
      checked: (c) => c.state.cropping !== null && c.state.cropping === oneOverlay(c)?.id,
      when: (c) => {
        const o = oneOverlay(c);
        if (!o || o.kind === "text") return HIDDEN;
        if (!o.url) return disabled("This file is not here to crop.");
        if (c.state.reframing) return disabled("Stop framing by hand first.");
        if (c.playheadMs < o.range.start || c.playheadMs >= o.range.end) return disabled("Move the playhead onto it to crop it.");
        return AVAILABLE;
      },
      run: (e, c) => {
        const o = oneOverlay(c)!;
        e.store.setCropping(c.state.cropping === o.id ? null : o.id);
      },
    },
    {
      id: "overlay.crop.finish",
      label: "Stop cropping",
      category: "Canvas",
      group: "crop",
      when: (c) => (c.state.cropping ? AVAILABLE : HIDDEN),
      run: (e) => e.store.setCropping(null),
    },
    {
      id: "overlay.crop.reset",
      label: "Show the whole picture",
      category: "Canvas",
      menus: ["overlay"],
      group: "crop",
      when: (c) => {
        const o = croppingOverlay(c) ?? oneOverlay(c);
        if (!o || o.kind === "text") return HIDDEN;
        return lockedOverlay(c, o) ?? (isCropped(o) ? AVAILABLE : disabled("Nothing is cropped."));
      },
      run: (e, c) => {
        const o = (croppingOverlay(c) ?? oneOverlay(c))!;
        sendOverlays(e, c, (x) => ({ ...x, crop: WHOLE_PICTURE }), idsOf([o]), "putting the crop back");
      },
    },
    ...pans,
  ];
}

const PREVIEWS: readonly [PreviewQuality, string][] = [
  ["auto", "Preview: sharp when paused"],
  ["full", "Preview: always full"],
  ["half", "Preview: half"],
  ["quarter", "Preview: quarter"],
];

const GUIDES: readonly [Guide, string][] = [
  ["platform", "Show where feeds put their buttons"],
  ["safeAreas", "Show the safe areas"],
  ["thirds", "Show the thirds grid"],
  ["grid", "Show the grid"],
  ["centre", "Show the centre lines"],
];

export const CANVAS_COMMANDS: readonly Command[] = [
  ...overlayNudges(),
  centring("overlay.centerHorizontally", "Centre across the frame", true),
  centring("overlay.centerVertically", "Centre down the frame", false),
  arrange("overlay.bringForward", "Bring forward", (at, n) => Math.min(n - 1, at + 1)),
  arrange("overlay.sendBackward", "Send backward", (at) => Math.max(0, at - 1)),
  arrange("overlay.bringToFront", "Bring to front", (_at, n) => n - 1),
  arrange("overlay.sendToBack", "Send to back", () => 0),
  ...OVERLAY_FRAMINGS.map(overlayFraming),
  ...cropCommands(),
  ...PREVIEWS.map(([quality, label]): Command => ({
    id: `view.preview.${quality}`,
    label,
    category: "View",
    menus: ["canvas"],
    group: "preview",
    checked: (c) => c.state.preview === quality,
    when: () => AVAILABLE,
    run: (e) => e.store.setPreview(quality),
  })),
  ...GUIDES.map(([guide, label]): Command => ({
    id: `view.guides.${guide}`,
    label,
    category: "View",
    menus: ["canvas", "overlay"],
    group: "guides",
    checked: (c) => c.state.guides[guide],
    when: () => AVAILABLE,
    run: (e, c) => e.store.setGuide(guide, !c.state.guides[guide]),
  })),
];
