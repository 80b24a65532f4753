// A change's sequence of pieces laid over the document.
import { NEUTRAL_COLOUR, uncutParts, type WireAudio, type WireFraming, type WireSequenceClip } from "./change";
import type { ClipDocument, EditRemoval } from "./document";
import type { CropAndLayout, CropPoint, PieceAudio, PieceFraming, PieceMedia, SequenceEntry } from "./document-frame";
import { range, rounded } from "./view-readers";
import { frameOfBoxes } from "./view-frame";

function audioOf(wire: WireAudio | undefined): PieceAudio {
  if (!wire || (wire.kind !== "muted" && wire.kind !== "detached")) return { kind: "linked" };
  if (wire.kind === "muted") return { kind: "muted" };
  return {
    kind: "detached",
    media: wire.media ?? null,
    sourceStartMs: wire.source_start_ms ?? 0,
    sourceEndMs: wire.source_end_ms ?? 0,
    gainDb: wire.gain_db ?? 0,
    fadeInMs: wire.fade_in_ms ?? 0,
    fadeOutMs: wire.fade_out_ms ?? 0,
  };
}

// Transitions without a length cross for 300 ms, cuts for none, as the engine reads them.
const overlapOf = (transition: SequenceEntry["transition"]) =>
  transition ? (transition.ms ?? (transition.kind === "cut" ? 0 : 300)) : 0;

function pieceKey(
  media: PieceMedia,
  start: number,
  end: number,
  layout: string,
  boxes: CropPoint[] | undefined,
  paths: string[],
) {
  const index = typeof media === "string" ? paths.indexOf(media) : media;
  return JSON.stringify([index ?? "recording", rounded(start), rounded(end), layout, boxes?.length ? JSON.stringify(boxes) : ""]);
}

export function applySequence(document: ClipDocument, wires: WireSequenceClip[], view: ClipDocument) {
  const paths = document.media.map((entry) => entry.path);
  const computed = new Map<string, CropAndLayout | null>();
  for (const clip of document.sequence)
    if (clip.framing.kind === "layout")
      computed.set(
        pieceKey(clip.media, clip.sourceStartMs, clip.sourceEndMs, clip.framing.layout, clip.framing.boxes, paths),
        clip.framing.frame,
      );
  const framingOf = (wire: WireSequenceClip): PieceFraming => {
    const framing: WireFraming | undefined = wire.framing;
    if (!framing) return { kind: "auto" };
    if (framing.kind !== "layout") return framing;
    const { layout, boxes } = framing;
    const frame = boxes?.length
      ? frameOfBoxes(layout, boxes, view.frame.aspectRatio, document.source)
      : (computed.get(pieceKey(wire.media, wire.source_start_ms, wire.source_end_ms, layout, boxes, paths)) ?? null);
    return boxes?.length ? { kind: "layout", layout, frame, boxes } : { kind: "layout", layout, frame };
  };
  let time = 0;
  view.sequence = wires.map((wire, i) => {
    const speed = wire.speed ?? 1;
    const length = Math.max(0, rounded((wire.source_end_ms - wire.source_start_ms) / speed));
    const transition = wire.transition ?? null;
    const start = time - Math.min(overlapOf(transition), length, time);
    time = start + length;
    return {
      id: document.sequence[i]?.id ?? `clip-${i}`,
      media: wire.media ?? null,
      sourceStartMs: wire.source_start_ms,
      sourceEndMs: wire.source_end_ms,
      timelineStartMs: start,
      timelineEndMs: time,
      audio: audioOf(wire.audio),
      framing: framingOf(wire),
      transition,
      speed,
      colour: { ...NEUTRAL_COLOUR, ...wire.colour },
    };
  });
  const span = range(view.source.spanStartMs, view.source.spanEndMs);
  const covered = view.sequence.filter((clip) => clip.media === null).map((clip) => range(clip.sourceStartMs, clip.sourceEndMs));
  const removals: EditRemoval[] = uncutParts(span, covered).map((part) => ({
    range: part,
    reason:
      view.edit.removals.find((removal) => removal.range.start === part.start && removal.range.end === part.end)?.reason ??
      "by_hand",
  }));
  view.edit = { ...view.edit, removals };
}
