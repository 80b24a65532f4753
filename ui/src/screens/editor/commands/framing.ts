// Commands of the clip's framing: the layout the engine frames it with, framing by hand, and handing it back.
import { LAYOUT_CATALOGUE, layoutLabel } from "../model/framing-rules";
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
} from "../model/playhead-framing";
import { MAX_BOXES, swappedBoxes } from "../model/box-geometry";
import { type BoxedPanes, clipsWithFraming, framingWith, type PanesAt, panesAt, placesBoxes } from "../model/panes-at";
import { addPositionAt } from "../model/framing";
import { clipTimeOfRecording } from "../model/timeline";
import { held } from "./rules";
import { AVAILABLE, type Availability, type Command, type CommandContext, type CommandEditor, disabled, HIDDEN } from "./types";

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

const PANE_NUMBERS = [1, 2, 3, 4] as const;

const panesIn = (c: CommandContext): PanesAt | null => panesAt(momentIn(c));

/** The boxes placed on the stage while framing by hand a layout with panes, or null. */
function boxesByHand(c: CommandContext): BoxedPanes | null {
  if (!c.state.reframing) return null;
  const panes = panesIn(c);
  return placesBoxes(panes) && panes.kind === "boxes" ? panes : null;
}

function sendBoxes(e: CommandEditor, c: CommandContext, panes: BoxedPanes, boxes: BoxedPanes["boxes"], describing: string) {
  e.store.run({ kind: "sequence", clips: clipsWithFraming(c.state.view, panes.cutId, framingWith(panes, boxes)), describing });
}

/** Why no pane can be chosen, cropped or swapped now, or null. */
function paneHeld(c: CommandContext): Availability | null {
  const hold = held(c);
  if (hold) return hold;
  if (c.state.reframing) return disabled("Stop framing by hand first.");
  if (c.state.cropping !== null) return disabled("Finish cropping the picture first.");
  if (c.state.subjectFollow.mode === "choosing") return disabled("Finish choosing what to follow first.");
  return null;
}

/** How many panes there are at the playhead to crop or swap; a refusal when there are none. */
function paneCount(c: CommandContext): number | Availability {
  const panes = panesIn(c);
  if (!panes) return HIDDEN;
  if (panes.kind === "refused") return disabled(panes.reason);
  return panes.kind === "fill" ? 1 : panes.boxes.length;
}

/** The availability of a pane command that needs `needs` to hold of the pane count. */
function paneWhen(c: CommandContext, needs: (count: number) => boolean): Availability {
  const hold = paneHeld(c);
  if (hold) return hold;
  const count = paneCount(c);
  if (typeof count !== "number") return count;
  return needs(count) ? AVAILABLE : HIDDEN;
}

/** The chosen pane, or the only one. */
function thisPane(c: CommandContext): number | null {
  const count = paneCount(c);
  if (typeof count !== "number") return null;
  const chosen = c.state.chosenPane;
  if (chosen !== null && chosen <= count) return chosen;
  return count === 1 ? 1 : null;
}

function swapPanes(e: CommandEditor, c: CommandContext, a: number, b: number) {
  const panes = panesIn(c);
  if (panes?.kind !== "boxes") return;
  sendBoxes(e, c, panes, swappedBoxes(panes.boxes, a - 1, b - 1), "swapping panes");
}

const boxCommands: Command[] = [
  {
    id: "framing.box.add",
    label: "Add box",
    category: "Canvas",
    menus: ["canvas"],
    group: "pane",
    when: (c) => {
      const panes = boxesByHand(c);
      if (!panes) return HIDDEN;
      const hold = held(c);
      if (hold) return hold;
      if (panes.boxes.length >= MAX_BOXES) return disabled("Four boxes is as many as a layout draws.");
      if (panes.videoBelow && panes.layout === "split_screen")
        return disabled("A pane each over the video below has one box. Take the video away to add another.");
      return AVAILABLE;
    },
    run: (e, c) => {
      const panes = boxesByHand(c)!;
      sendBoxes(e, c, panes, [...panes.boxes, { x: 0.5, y: 0.5, zoom: 1 }], "adding a box");
    },
  },
  ...PANE_NUMBERS.map((number): Command => ({
    id: `framing.box.remove.${number}`,
    label: `Remove box ${number}`,
    category: "Canvas",
    menus: ["canvas"],
    group: "pane",
    destructive: true,
    when: (c) => {
      const panes = boxesByHand(c);
      if (!panes || number > panes.boxes.length) return HIDDEN;
      return held(c) ?? (panes.boxes.length === 1 ? disabled("A cut keeps at least one box.") : AVAILABLE);
    },
    run: (e, c) => {
      const panes = boxesByHand(c)!;
      sendBoxes(e, c, panes, panes.boxes.toSpliced(number - 1, 1), "removing a box");
    },
  })),
];

const paneCommands: Command[] = [
  {
    id: "framing.pane.crop",
    label: "Crop this pane",
    category: "Canvas",
    menus: ["canvas"],
    group: "pane",
    when: (c) => {
      const available = paneWhen(c, () => true);
      return available.state === "available" && thisPane(c) === null ? HIDDEN : available;
    },
    run: (e, c) => e.store.cropPane(thisPane(c)),
  },
  ...PANE_NUMBERS.map((number): Command => ({
    id: `framing.pane.cropAt.${number}`,
    label: `Crop pane ${number}`,
    category: "Canvas",
    menus: ["canvas"],
    group: "pane",
    when: (c) => paneWhen(c, (count) => number <= count),
    run: (e) => e.store.cropPane(number),
  })),
  {
    id: "framing.pane.swap",
    label: "Swap panes",
    category: "Canvas",
    menus: ["canvas"],
    group: "pane",
    when: (c) => paneWhen(c, (count) => count === 2),
    run: (e, c) => swapPanes(e, c, 1, 2),
  },
  ...PANE_NUMBERS.map((number): Command => ({
    id: `framing.pane.swapWith.${number}`,
    label: `Swap here with pane ${number}`,
    category: "Canvas",
    menus: ["canvas"],
    group: "pane",
    when: (c) => {
      const chosen = c.state.chosenPane;
      return paneWhen(c, (count) => count > 2 && chosen !== null && chosen <= count && number <= count && number !== chosen);
    },
    run: (e, c) => swapPanes(e, c, c.state.chosenPane!, number),
  })),
  {
    id: "framing.pane.clear",
    label: "Let go of the pane",
    category: "Canvas",
    group: "pane",
    when: (c) => (c.state.chosenPane === null ? HIDDEN : (paneHeld(c) ?? AVAILABLE)),
    run: (e) => e.store.choosePane(null),
  },
];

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
  ...boxCommands,
  ...paneCommands,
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
