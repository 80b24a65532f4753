// What to do with the words selected in the transcript: the word commands for them, and the
// timing of a single word.
import { Button } from "@/components/ui/button";
import { CommandButton } from "../kit/CommandButton";
import type { Target } from "../commands/types";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import type { CaptionPhrase } from "../model/document-captions";
import { formatTimecode } from "../model/timecode";
import type { WordPlace } from "../model/captions-rules";
import { clipDuration } from "../model/editor-view";
import { stepWordEdge, type StepWay, type WordEdge, wordTimingKey } from "../model/transcript-rules";
import { type TargetedWord, targetedWords } from "../model/word-commands";

export interface WordSelection {
  anchor: WordPlace;
  focus: WordPlace;
}

export const selectionTarget = ({ anchor, focus }: WordSelection): Target => ({ kind: "words", from: anchor, to: focus });

const COMMANDS_BEFORE_BREAKS = ["transcript.word.toggleCaption", "transcript.words.split"];
const COMMANDS_AFTER_BREAKS = [
  "transcript.words.highlight",
  "transcript.words.highlightEverywhere",
  "transcript.words.clearHighlight",
  "transcript.words.addMarker",
  "transcript.words.addText",
  "transcript.words.setRange",
  "transcript.word.remove",
];

interface WordToolbarProps {
  phrases: readonly CaptionPhrase[];
  selection: WordSelection | null;
  onClear: () => void;
  /** Why the captions cannot be changed now, or null. */
  captionsHeld: string | null;
}

export function WordToolbar({ phrases, selection, onClear, captionsHeld }: WordToolbarProps) {
  const words = selection ? targetedWords(phrases, { kind: "words", from: selection.anchor, to: selection.focus }) : [];
  return (
    <div role="toolbar" aria-label="What to do with the selected words" className="shrink-0 text-xs">
      {selection && words.length > 0 ? (
        <SelectedWords phrases={phrases} selection={selection} words={words} onClear={onClear} captionsHeld={captionsHeld} />
      ) : (
        <p className="text-muted-foreground">Select words to caption, highlight, mark or cut them.</p>
      )}
    </div>
  );
}

function SelectedWords({
  phrases,
  selection,
  words,
  onClear,
  captionsHeld,
}: Omit<WordToolbarProps, "selection"> & { selection: WordSelection; words: readonly TargetedWord[] }) {
  const target = selectionTarget(selection);
  const severalCaptions = words[0].phrase !== words[words.length - 1].phrase;
  const ids = [
    ...COMMANDS_BEFORE_BREAKS,
    severalCaptions ? "transcript.words.merge" : "transcript.words.join",
    ...COMMANDS_AFTER_BREAKS,
  ];
  return (
    <div className="bg-muted/50 flex flex-col gap-2 rounded-md p-2 text-sm">
      <p className="font-medium">{words.length === 1 ? `“${words[0].value.text}”` : `${words.length} words`}</p>
      <div className="flex flex-wrap gap-1">
        {ids.map((id) => (
          <CommandButton key={id} command={id} target={target} variant="outline" size="sm" className="h-auto whitespace-normal" />
        ))}
        <Button variant="ghost" size="sm" title="Clear the selection (Esc)" onClick={onClear}>
          Clear the selection
        </Button>
      </div>
      {words.length === 1 && <WordTiming phrases={phrases} place={words[0]} held={captionsHeld} />}
    </div>
  );
}

const EDGES: readonly { edge: WordEdge; name: string }[] = [
  { edge: "start", name: "Starts" },
  { edge: "end", name: "Ends" },
];

const STEPS: readonly { way: StepWay; sign: string }[] = [
  { way: "earlier", sign: "−" },
  { way: "later", sign: "+" },
];

/** "When this word is shown": each edge a frame earlier or later, within its neighbours. */
function WordTiming({ phrases, place, held }: { phrases: readonly CaptionPhrase[]; place: WordPlace; held: string | null }) {
  const { store } = useEditor();
  const { view } = useSnapshot();
  const at = { clipLengthMs: clipDuration(view), frameRate: view.source.frameRate };
  const word = phrases[place.phrase].words[place.word];
  const shifted = word.shift !== null && (word.shift.startMs !== 0 || word.shift.endMs !== 0);
  return (
    <fieldset disabled={held !== null} title={held ?? undefined} className="flex flex-col gap-1">
      <legend className="text-muted-foreground text-xs">When this word is shown</legend>
      {EDGES.map(({ edge, name }) => (
        <div key={edge} className="flex items-center gap-1">
          <span className="w-12">{name}</span>
          <span className="flex-1 tabular-nums">{formatTimecode(word.range[edge], at.frameRate)}</span>
          {STEPS.map(({ way, sign }) => {
            const step = stepWordEdge(phrases, place, edge, way, at);
            return (
              <Button
                key={way}
                variant="outline"
                size="sm"
                aria-label={`${name} a frame ${way}`}
                title={`${name} a frame ${way}`}
                disabled={step === null}
                onClick={() => step && store.run(step, wordTimingKey(word))}
              >
                {sign}
              </Button>
            );
          })}
        </div>
      ))}
      <Button
        variant="ghost"
        size="sm"
        className="self-start"
        disabled={!shifted}
        onClick={() => store.run({ kind: "wordTiming", word, startShiftMs: 0, endShiftMs: 0 })}
      >
        Reset timing
      </Button>
    </fieldset>
  );
}
