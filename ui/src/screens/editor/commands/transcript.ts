// Showing the captions, and the commands on words picked in the transcript.
import { newTextOverlay } from "../model/text-overlay";
import type { EditCommand } from "../model/change";
import { clipLength } from "../model/sequence";
import type { TrackName as HeldTrack } from "../model/held";
import { cutLeavesNothing } from "../model/transcript-rules";
import {
  captionsToggle,
  clearHighlight,
  highlightEverywhere,
  highlightWords,
  joinCaption,
  markWords,
  mergeCaptions,
  removeWords,
  resetBreaks,
  splitCaption,
  stopHighlightEverywhere,
  targetedWords,
  toggleCaption,
  type HighlightState,
  type WordTarget,
  wordRule,
  wordsRange,
  wordsTextLine,
} from "../model/word-commands";
import { AVAILABLE, HIDDEN, type Availability, type Command, type CommandContext, type CommandEditor } from "./types";
import { TRACK_NAMES } from "../model/tracks";

const WORD_TRACKS: readonly string[] = ["Captions", "Video", "Text"] satisfies HeldTrack[];
const isWordTrack = (name: string): name is HeldTrack => WORD_TRACKS.includes(name);

function wordTarget({ target }: CommandContext): WordTarget {
  if (target.kind === "word") return { kind: "word", at: { phrase: target.phrase, word: target.word } };
  if (target.kind === "words") return { kind: "words", from: target.from, to: target.to };
  return { kind: "other" };
}

/** The word commands' view of the editor: its words, the target, what holds it and which of their tracks are locked. */
function wordState(c: CommandContext): HighlightState {
  const { view, locked, preparing, busy } = c.state;
  return {
    phrases: view.captions.phrases,
    target: wordTarget(c),
    hold: { preparing, editable: view.capabilities.rerenderable, exporting: busy === "exporting" },
    lockedTracks: new Set(locked.map((track) => TRACK_NAMES[track]).filter(isWordTrack)),
    highlights: view.captions.highlights,
    look: view.captions.look,
  };
}

const wordsOf = (c: CommandContext) => targetedWords(c.state.view.captions.phrases, wordTarget(c));

interface Offered {
  label: string;
  availability: Availability;
  run: EditCommand | null;
}

/** A command whose label, availability and edit come from one of the word rules. */
function wordCommand(
  id: string,
  category: Command["category"],
  menus: Command["menus"],
  group: string,
  offered: (c: CommandContext) => Offered,
  more: Partial<Command> = {},
): Command {
  return {
    id,
    label: (c) => offered(c).label,
    category,
    menus,
    group,
    when: (c) => offered(c).availability,
    run: (e, c) => {
      const { run } = offered(c);
      if (run) e.store.run(run);
    },
    ...more,
  };
}

const removals = (c: CommandContext) => c.state.view.edit.removals.map(({ range }) => range);

function addText(e: CommandEditor, c: CommandContext) {
  const { overlays } = c.state.view;
  const line = wordsTextLine(wordsOf(c), overlays.length, clipLength(c.clips));
  e.store.run({
    kind: "overlays",
    overlays: [...overlays, newTextOverlay(line.id, line.text, line.range)],
    describing: "adding text",
  });
  e.store.select({ kind: "overlay", id: line.id });
}

const WORD_MENUS = ["word", "words"] as const;

// Only showing the captions is listed in the palette: the rest act on words picked in the transcript.
const WORD_COMMANDS: readonly Command[] = [
  {
    id: "transcript.word.seek",
    label: "Jump to this word",
    category: "Transcript",
    menus: WORD_MENUS,
    group: "word",
    when: (c) => (wordsOf(c).length > 0 ? AVAILABLE : HIDDEN),
    run: (e, c) => e.playback.seek(wordsOf(c)[0].value.range.start),
  },
  {
    id: "transcript.word.edit",
    label: "Edit caption text…",
    category: "Transcript",
    menus: ["word"],
    group: "word",
    when: (c) => (c.target.kind === "word" && wordsOf(c).length === 1 ? wordRule(wordState(c), "Captions") : HIDDEN),
    run: (e, c) => {
      const [word] = wordsOf(c);
      e.surfaces.editWord({ phrase: word.phrase, word: word.word });
    },
  },
  wordCommand("transcript.word.toggleCaption", "Transcript", WORD_MENUS, "word-captions", (c) => toggleCaption(wordState(c))),
  wordCommand("transcript.words.split", "Transcript", WORD_MENUS, "word-captions", (c) => splitCaption(wordState(c))),
  wordCommand("transcript.words.join", "Transcript", WORD_MENUS, "word-captions", (c) => joinCaption(wordState(c))),
  wordCommand("transcript.words.merge", "Transcript", ["words"], "word-captions", (c) => mergeCaptions(wordState(c))),
  wordCommand("transcript.words.resetBreaks", "Transcript", ["words"], "word-captions", (c) =>
    resetBreaks(wordState(c), c.state.view.captions.boundaries),
  ),
  wordCommand("transcript.words.highlight", "Captions", WORD_MENUS, "word-highlight", (c) => highlightWords(wordState(c))),
  wordCommand("transcript.words.highlightEverywhere", "Captions", WORD_MENUS, "word-highlight", (c) =>
    highlightEverywhere(wordState(c)),
  ),
  wordCommand("transcript.words.clearHighlight", "Captions", WORD_MENUS, "word-highlight", (c) => clearHighlight(wordState(c))),
  wordCommand("transcript.words.stopHighlightEverywhere", "Captions", WORD_MENUS, "word-highlight", (c) =>
    stopHighlightEverywhere(wordState(c)),
  ),
  wordCommand(
    "transcript.word.remove",
    "Transcript",
    WORD_MENUS,
    "word-media",
    (c) => removeWords(wordState(c), removals(c), (cuts) => cutLeavesNothing(c.state.view, cuts)),
    { destructive: true },
  ),
  wordCommand("transcript.words.addMarker", "Markers", WORD_MENUS, "word-add", (c) => {
    const words = wordsOf(c);
    return {
      label: "Mark these words",
      availability: wordRule(wordState(c), null),
      run: words.length > 0 ? markWords(c.state.view.markers, words) : null,
    };
  }),
  {
    id: "transcript.words.addText",
    label: "Put these words on screen as text",
    category: "Canvas",
    menus: WORD_MENUS,
    group: "word-add",
    when: (c) => wordRule(wordState(c), "Text"),
    run: addText,
  },
  {
    id: "transcript.words.setRange",
    label: "Set In and Out to these words",
    category: "Range",
    menus: WORD_MENUS,
    group: "word-add",
    when: (c) => (wordsOf(c).length > 0 ? AVAILABLE : HIDDEN),
    run: (e, c) => e.store.selectExportRange(wordsRange(wordsOf(c))),
  },
];

export const TRANSCRIPT_COMMANDS: readonly Command[] = [
  wordCommand("captions.toggle", "Captions", ["canvas"], "captions", (c) =>
    captionsToggle(wordState(c), c.state.view.captions.enabled),
  ),
  ...WORD_COMMANDS.map((command): Command => ({ ...command, palette: false })),
];
