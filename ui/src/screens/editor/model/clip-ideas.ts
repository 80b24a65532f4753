// Ideas for footage and sounds to lay over a clip, asked of the account service: what is sent
// about the clip, and which elements of the answer are kept.
import type { EditorView } from "./editor-view";
import { clipDuration } from "./editor-view";
import type { StartEnd } from "./document";

export type IdeaKind = "footage" | "sound";

export interface Idea {
  id: string;
  kind: IdeaKind;
  range: StartEnd;
  what: string;
  why: string;
  keywords: string[];
}

const wire = ({ start, end }: StartEnd) => ({ start_ms: Math.round(start), end_ms: Math.round(end) });

/** The clip as the request describes it: its phrases, its edited length and what is laid over it already. */
export function ideasAsk(view: EditorView) {
  const transcript = view.captions.phrases.flatMap((phrase) => {
    const text = phrase.words
      .map((word) => word.text)
      .join(" ")
      .trim();
    return text && phrase.range.end > phrase.range.start ? [{ ...wire(phrase.range), text }] : [];
  });
  const taken = [...view.overlays, ...view.audio.layers]
    .filter(({ range }) => range.end > range.start)
    .map(({ range }) => wire(range));
  return { transcript, durationMs: Math.round(clipDuration(view)), taken };
}

const trimmed = (value: unknown) => (typeof value === "string" ? value.trim() : "");
const numberOr = (value: unknown, missing: number) => (typeof value === "number" ? value : missing);

/** The answer's ideas clamped to the clip; anything not a footage or sound idea with a range and a what is dropped. */
export function ideasFrom(answer: unknown, durationMs: number): Idea[] {
  const listed = typeof answer === "object" && answer !== null ? (answer as { suggestions?: unknown }).suggestions : undefined;
  if (!Array.isArray(listed)) return [];
  const ideas: Idea[] = [];
  for (const element of listed) {
    if (typeof element !== "object" || element === null) continue;
    const { kind = "footage", start_ms, end_ms, what, why, keywords } = element as Record<string, unknown>;
    if (kind !== "footage" && kind !== "sound") continue;
    const start = Math.max(0, numberOr(start_ms, -1));
    const end = Math.min(durationMs, numberOr(end_ms, -1));
    if (!Number.isFinite(start) || !Number.isFinite(end) || end <= start || !trimmed(what)) continue;
    ideas.push({
      id: `${kind}-${Math.round(start)}-${ideas.length}`,
      kind,
      range: { start, end },
      what: trimmed(what),
      why: trimmed(why),
      keywords: (Array.isArray(keywords) ? keywords : []).map(trimmed).filter(Boolean).slice(0, 3),
    });
  }
  return ideas;
}
