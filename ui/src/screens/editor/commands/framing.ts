// Commands of the clip's framing: the layout the engine frames it with, framing by hand, and handing it back.
import { LAYOUT_CATALOGUE, layoutLabel } from "../panels/framing-rules";
import {
  byHandRefusal,
  cutAt,
  framingHeldStill,
  framingMovedBy,
  handWindowRefusal,
  holdsStill,
  isMeasured,
  type Moment,
  momentOf,
  NOT_MEASURED,
  playheadSourceMs,
  VIDEO_BELOW_DROPPED,
} from "../panels/framing/playhead-framing";
import { addPositionAt } from "../model/framing";
import { clipTimeOfRecording } from "../model/timeline";
import { held } from "./rules";
import { AVAILABLE, disabled, HIDDEN, type Command, type CommandContext, type CommandEditor } from "./types";

const momentIn = (c: CommandContext): Moment => momentOf(c.state.view, c.playheadMs);

/** The engine frames the clip: no hand framing and no followed subject. */
const engineFrames = (c: CommandContext) => !c.state.view.frame.manual && !c.state.view.follow;

/** The cut at the playhead and its layout, when that layout has boxes of its own. */
function cutWithBoxes(c: CommandContext): { clipId: string | null; layout: string } | null {
  const cut = cutAt(momentIn(c));
  if (cut?.framing.kind !== "layout" || !cut.framing.boxes?.length) return null;
  return { clipId: cut.clipId, layout: cut.framing.layout };
}

/** The picture stays where it is for the whole clip: one hand position, or a layout that never moves. */
function heldStill(c: CommandContext): boolean {
  const { frame, follow } = c.state.view;
  if (frame.manual) return frame.manual.keyframes.length === 1;
  return !follow && holdsStill(frame.layout);
}

function handBack(e: CommandEditor) {
  e.store.setReframing(false);
  e.store.run({ kind: "framing", framing: null, describing: "handing the framing back" });
}

const layoutCommands = Object.keys(LAYOUT_CATALOGUE).map((layout): Command => ({
  id: `framing.layout.${layout}`,
  label: layoutLabel(layout),
  category: "Canvas",
  menus: ["canvas"],
  group: "layout",
  checked: (c) => engineFrames(c) && c.state.view.frame.layout === layout,
  when: (c) => held(c) ?? AVAILABLE,
  run: (e) => e.store.run({ kind: "layout", layout }),
}));

const PANS = [
  ["Left", "left", -1, 0],
  ["Right", "right", 1, 0],
  ["Up", "up", 0, -1],
  ["Down", "down", 0, 1],
] as const;

const PAN_SHARE = 0.02;

const panCommands = PANS.map(([name, word, dx, dy]): Command => ({
  id: `framing.pan${name}`,
  label: `Move the picture ${word}`,
  category: "Canvas",
  palette: false,
  when: (c) => (c.state.reframing && !handWindowRefusal(momentIn(c)) ? (held(c) ?? AVAILABLE) : HIDDEN),
  run: (e, c) => {
    const framing = framingMovedBy(momentIn(c), { x: dx * PAN_SHARE, y: dy * PAN_SHARE });
    // Holding the key makes one undo step.
    e.store.run({ kind: "framing", framing, describing: "framing by hand" }, "framing-pan");
  },
}));

export const FRAMING_COMMANDS: readonly Command[] = [
  ...layoutCommands,
  {
    id: "framing.byHand",
    label: "Frame by hand",
    category: "Canvas",
    menus: ["canvas"],
    group: "framing",
    checked: (c) => c.state.reframing,
    when: (c) => {
      const hold = held(c);
      if (hold) return hold;
      if (!isMeasured(c.state.view)) return disabled(NOT_MEASURED);
      const refused = c.state.reframing ? null : byHandRefusal(momentIn(c));
      return refused ? disabled(refused) : AVAILABLE;
    },
    run: (e, c) => e.store.setReframing(!c.state.reframing),
  },
  {
    id: "framing.finish",
    label: "Stop framing by hand",
    category: "Canvas",
    group: "framing",
    when: (c) => (c.state.reframing ? AVAILABLE : HIDDEN),
    run: (e) => e.store.setReframing(false),
  },
  ...panCommands,
  {
    id: "framing.keepHere",
    label: "Keep the framing at the playhead",
    category: "Canvas",
    menus: ["canvas"],
    group: "framing",
    when: (c) => {
      const refused = handWindowRefusal(momentIn(c));
      return held(c) ?? (refused ? disabled(refused) : AVAILABLE);
    },
    run: (e, c) => {
      const moment = momentIn(c);
      const { frame, source } = moment.view;
      const framing = addPositionAt(frame, source, playheadSourceMs(moment), (ms) => clipTimeOfRecording(moment.pieces, ms));
      e.store.run({ kind: "framing", framing, describing: "framing by hand" });
    },
  },
  {
    id: "framing.restore",
    label: (c) => (cutWithBoxes(c) ? "Let the engine frame this cut again" : "Let the engine frame the clip again"),
    category: "Canvas",
    menus: ["canvas"],
    group: "framing",
    when: (c) => {
      const hold = held(c);
      if (hold) return hold;
      return engineFrames(c) && !cutWithBoxes(c) ? disabled("The engine is framing this clip already.") : AVAILABLE;
    },
    run: (e, c) => {
      const cut = cutWithBoxes(c);
      if (!cut) {
        handBack(e);
        return;
      }
      e.store.setReframing(false);
      const clips = c.clips.map((clip) =>
        clip.id === cut.clipId ? { ...clip, framing: { kind: "layout" as const, layout: cut.layout, frame: null } } : clip,
      );
      e.store.run({ kind: "sequence", clips, describing: "handing a cut’s framing back" });
    },
  },
  {
    id: "framing.tracker.on",
    label: "Tracker: ON",
    category: "Canvas",
    menus: ["canvas"],
    group: "framing",
    checked: (c) => engineFrames(c) && !holdsStill(c.state.view.frame.layout),
    when: (c) => {
      const hold = held(c);
      if (hold) return hold;
      if (!engineFrames(c)) return AVAILABLE;
      return disabled(
        holdsStill(c.state.view.frame.layout)
          ? "This layout holds still, so there is nothing to track."
          : "The engine is tracking already.",
      );
    },
    run: handBack,
  },
  {
    id: "framing.tracker.off",
    label: "Tracker: OFF",
    category: "Canvas",
    menus: ["canvas"],
    group: "framing",
    checked: heldStill,
    when: (c) => {
      const { frame } = c.state.view;
      const hold = held(c);
      if (hold) return hold;
      if (!isMeasured(c.state.view)) return disabled(NOT_MEASURED);
      if (!frame.manual && frame.layout === "split_screen" && frame.filler) return disabled(VIDEO_BELOW_DROPPED);
      return heldStill(c) ? disabled("It is held still already.") : AVAILABLE;
    },
    run: (e, c) =>
      e.store.run({ kind: "framing", framing: framingHeldStill(momentIn(c)), describing: "holding the framing still" }),
  },
  {
    id: "framing.filler.remove",
    label: "Take the video below away",
    category: "Canvas",
    menus: ["canvas"],
    group: "layout",
    when: (c) => (c.state.view.frame.filler ? (held(c) ?? AVAILABLE) : HIDDEN),
    run: (e) => e.store.run({ kind: "filler", filler: null }),
  },
];
