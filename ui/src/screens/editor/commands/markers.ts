// Markers on the timeline and the In to Out range.
import type { Marker } from "../model/document";
import { clipLength, isRefusal, WHOLE_CLIP } from "../model/sequence";
import { rippleDeleteRange } from "../model/sequence-ripple";
import { clamp, snapToFrame } from "../model/timecode";
import { inTimeOrder } from "../model/marker-model";
import { frameMs, frameRateOf, held, isLocked, listsOf, lockText, sendLists } from "./rules";
import { AVAILABLE, disabled, HIDDEN, type Availability, type Command, type CommandContext, type CommandEditor } from "./types";

function addMarkerAt(moment: (c: CommandContext) => number) {
  const at = (c: CommandContext) => clamp(snapToFrame(moment(c), frameRateOf(c)), 0, clipLength(c.clips));
  return {
    when: (c: CommandContext): Availability => {
      const hold = held(c);
      if (hold) return hold;
      const t = at(c);
      const near = c.state.view.markers.some((m) => Math.abs(m.atMs - t) <= frameMs(c) / 2);
      return near ? disabled("There is already a marker here.") : AVAILABLE;
    },
    run: (e: CommandEditor, c: CommandContext) => {
      const marker: Marker = {
        id: "",
        atMs: at(c),
        durationMs: 0,
        name: "",
        description: "",
        category: "general",
        notes: [],
        resolved: false,
      };
      const { markers, id } = inTimeOrder([...c.state.view.markers, marker], marker);
      e.store.run({ kind: "markers", markers, describing: "adding a marker" });
      e.store.select({ kind: "overlay", id });
    },
  };
}

const targetMarker = ({ target, state }: CommandContext) =>
  target.kind === "marker" ? state.view.markers.find((m) => m.id === target.id) : undefined;

const canResolve = (m: Marker) => m.resolved || m.category === "review" || m.category === "fix";

export const MARKER_COMMANDS: readonly Command[] = [
  { id: "marker.add", label: "Add marker at playhead", category: "Markers", palette: false, ...addMarkerAt((c) => c.playheadMs) },
  {
    id: "marker.addHere",
    label: "Add marker here",
    category: "Markers",
    menus: ["markers", "timeline"],
    group: "markers",
    palette: false,
    ...addMarkerAt((c) => ("atMs" in c.target ? c.target.atMs : c.playheadMs)),
  },
  {
    id: "marker.edit",
    label: "Edit marker…",
    category: "Markers",
    menus: ["marker"],
    group: "markers",
    when: (c) => (targetMarker(c) ? AVAILABLE : disabled("Select a marker first.")),
    run: (e, c) => {
      const marker = targetMarker(c);
      if (marker) e.surfaces.editMarker(marker.id);
    },
  },
  {
    id: "marker.resolve",
    label: (c) => (targetMarker(c)?.resolved ? "Reopen" : "Mark resolved"),
    category: "Markers",
    menus: ["marker"],
    group: "markers",
    when: (c) => {
      const marker = targetMarker(c);
      if (!marker || !canResolve(marker)) return HIDDEN;
      return held(c) ?? AVAILABLE;
    },
    run: (e, c) => {
      const marker = targetMarker(c)!;
      e.store.run({
        kind: "markers",
        markers: c.state.view.markers.map((m) => (m.id === marker.id ? { ...m, resolved: !m.resolved } : m)),
        describing: marker.resolved ? "reopening a marker" : "resolving a marker",
      });
    },
  },
];

// ---- Range

function rangeRule(c: CommandContext): Availability | null {
  const { state } = c;
  if (state.busy || state.deriving || state.preparing) return disabled("Wait for the editor to finish what it is doing.");
  if (clipLength(c.clips) <= 0) return disabled("The clip is empty.");
  return null;
}

const playhead = (c: CommandContext) => clamp(snapToFrame(c.playheadMs, frameRateOf(c)), 0, clipLength(c.clips));
const isWholeClip = (c: CommandContext) => c.state.exportRange.start <= 0 && c.state.exportRange.end >= clipLength(c.clips);

function rangeCommand(id: string, label: string, run: Command["run"], more: Partial<Command> = {}): Command {
  return { id, label, category: "Range", when: (c) => rangeRule(c) ?? AVAILABLE, run, ...more };
}

const rippled = (c: CommandContext) => rippleDeleteRange(listsOf(c), c.state.exportRange, frameRateOf(c), c.state.locked);

export const RANGE_COMMANDS: readonly Command[] = [
  rangeCommand("range.setIn", "Set In at playhead", (e, c) => {
    const start = playhead(c);
    const end = start >= c.state.exportRange.end ? clipLength(c.clips) : c.state.exportRange.end;
    e.store.selectExportRange({ start, end });
  }),
  rangeCommand("range.setOut", "Set Out at playhead", (e, c) => {
    const end = playhead(c);
    e.store.selectExportRange({ start: end <= c.state.exportRange.start ? 0 : c.state.exportRange.start, end });
  }),
  rangeCommand("range.clear", "Clear In and Out", (e, c) => e.store.selectExportRange({ start: 0, end: clipLength(c.clips) }), {
    when: (c) => rangeRule(c) ?? (isWholeClip(c) ? disabled("In and Out are already the whole clip.") : AVAILABLE),
  }),
  rangeCommand("range.goToIn", "Go to In", (e, c) => e.playback.seek(c.state.exportRange.start)),
  rangeCommand("range.goToOut", "Go to Out", (e, c) => e.playback.seek(c.state.exportRange.end)),
  rangeCommand(
    "range.rippleDelete",
    "Ripple delete from In to Out",
    (e, c) => {
      const next = rippled(c);
      if (!next || isRefusal(next)) return;
      sendLists(e, c, next, "taking out a range");
      e.store.selectExportRange({ start: 0, end: Number.POSITIVE_INFINITY });
    },
    {
      menus: ["timeline"],
      group: "range",
      destructive: true,
      when: (c) => {
        const refusal = rangeRule(c) ?? held(c);
        if (refusal) return refusal;
        if (isLocked(c, "video")) return disabled(lockText(["video"]));
        if (isWholeClip(c)) return disabled("Set an In or an Out first.");
        // Nothing inside the range leaves nothing to take out, which reads as the whole clip going.
        const next = rippled(c);
        return isRefusal(next) ? disabled(next.refused) : next ? AVAILABLE : disabled(WHOLE_CLIP);
      },
    },
  ),
];
