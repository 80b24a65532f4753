import { useState } from "react";
import { Button } from "@/components/ui/button";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { uncutParts, viewSpan } from "../../model/change";
import type { StartEnd } from "../../model/document";
import { formatTimecode } from "../../model/timecode";
import { cutState, cutWith } from "../../model/transcript-rules";
import { heldNow } from "../../session/held-now";
import { RangeField } from "../../kit/RangeField";
import { Section } from "../../kit/Section";
import {
  cutsWithout,
  fillerItems,
  openItems,
  PAUSE_KEEPS_MS,
  PAUSE_LONGER_THAN_MS,
  pauseItems,
  removalLabel,
  type TidyItem,
} from "./tidy-rules";

const itemKey = (item: TidyItem) => `${item.kind}:${item.range.start}`;
const KIND_NAMES = { filler: "Filler word", pause: "Pause" } as const;

/** Filler words and long pauses, cut together in one step, and the cuts made so far to put back. */
export function TidyPanel() {
  const { store, playback } = useEditor();
  const snapshot = useSnapshot();
  const { view, deriving, locked } = snapshot;
  const [longerThan, setLongerThan] = useState(PAUSE_LONGER_THAN_MS);
  const [keeps, setKeeps] = useState(PAUSE_KEEPS_MS);
  const [leftOut, setLeftOut] = useState<ReadonlySet<string>>(new Set());
  const phrases = view.captions.phrases;
  const removals = view.edit.removals;
  const cutMade = removals.map((removal) => removal.range);
  const items = [...fillerItems(phrases), ...pauseItems(phrases, longerThan, keeps)];
  const offered = openItems(items, removals).sort((a, b) => a.atMs - b.atMs);
  const chosen = offered.filter((item) => !leftOut.has(itemKey(item))).map((item) => item.range);
  const held = heldNow(snapshot);
  const rule = (cuts: readonly StartEnd[]) =>
    cutState({ deriving, videoLocked: locked.includes("video"), leavesNothing: uncutParts(viewSpan(view), cuts).length === 0 });
  const cutting = rule(cutWith(cutMade, chosen));
  const reason = held ?? cutting.reason;

  const toggle = (item: TidyItem) =>
    setLeftOut((now) => {
      const next = new Set(now);
      if (!next.delete(itemKey(item))) next.add(itemKey(item));
      return next;
    });

  return (
    <>
      <Section title="Tidy">
        <RangeField
          label="Pauses longer than"
          value={longerThan}
          min={300}
          max={3000}
          step={100}
          shown={`${longerThan} ms`}
          onChange={setLongerThan}
        />
        <RangeField
          label="Keep before the next word"
          value={keeps}
          min={0}
          max={1000}
          step={50}
          shown={`${keeps} ms`}
          onChange={setKeeps}
        />
        {offered.length === 0 ? (
          <p className="text-xs text-muted-foreground">No filler words or long pauses left.</p>
        ) : (
          <ul aria-label="To cut" className="flex flex-col gap-1 text-xs">
            {offered.map((item) => (
              <li key={itemKey(item)} className="flex items-center gap-2">
                <input
                  type="checkbox"
                  aria-label={`Cut the ${KIND_NAMES[item.kind].toLowerCase()} at ${formatTimecode(item.atMs, view.source.frameRate)}`}
                  checked={!leftOut.has(itemKey(item))}
                  onChange={() => toggle(item)}
                />
                <button type="button" className="flex-1 text-left hover:underline" onClick={() => playback.seek(item.atMs)}>
                  {KIND_NAMES[item.kind]} · {item.label}
                </button>
              </li>
            ))}
          </ul>
        )}
        <Button
          size="sm"
          disabled={chosen.length === 0 || held !== null || cutting.off}
          title={reason ?? undefined}
          onClick={() => store.run({ kind: "cut", ranges: cutWith(cutMade, chosen) })}
        >
          Cut {chosen.length}
        </Button>
        {reason && <p className="text-xs text-muted-foreground">{reason}</p>}
      </Section>
      {removals.length > 0 && (
        <Section title="Already cut">
          <ul aria-label="Already cut" className="flex flex-col gap-1 text-xs">
            {removals.map((removal, index) => (
              <li key={`${removal.range.start}-${removal.range.end}`} className="flex items-center justify-between gap-2">
                <span>{removalLabel(removal, items)}</span>
                <Button
                  size="sm"
                  variant="ghost"
                  disabled={held !== null || rule(cutsWithout(removals, index)).off}
                  onClick={() => store.run({ kind: "cut", ranges: cutsWithout(removals, index) })}
                >
                  Put back
                </Button>
              </li>
            ))}
          </ul>
        </Section>
      )}
    </>
  );
}
