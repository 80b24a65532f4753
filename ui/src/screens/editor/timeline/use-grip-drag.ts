// A piece's end grip dragged: shown live, cancelled by Escape, committed as one edit on release.
import { type PointerEvent as ReactPointerEvent, useCallback, useEffect, useRef, useState } from "react";
import { viewSequence } from "../model/change";
import type { ClipDocument, SequenceEntry } from "../model/document";
import { dragClip } from "../model/sequence";
import { timelinePieces } from "../model/timeline";
import type { Snapshot } from "../session/EditorStore";
import { useEditor } from "../frame/EditorContext";
import { type Grip, pieceDragDescribing, pxPerSecond, shownExportRange, snapDrag, snapsNow, snapTargets } from "./view-model";

export interface PieceDrag {
  id: string;
  grip: Exclude<Grip, "whole">;
  byMs: number;
  /** Where a snapped edge landed, for the guide line. */
  guideMs: number | null;
}

/** The longest a piece's source may run: its file's length. */
function limitOf(view: ClipDocument) {
  return (clip: SequenceEntry) => {
    if (clip.media === null) return view.source.durationMs;
    const { media } = clip;
    const entry = typeof media === "string" ? view.media.find((each) => each.path === media) : view.media[media];
    // A file of unknown length keeps its piece's end as the limit.
    return entry?.durationMs ?? clip.sourceEndMs;
  };
}

/** The pieces as the drag would leave them, laid end to end; the view's own when it changes nothing. */
export function draggedPieces(view: ClipDocument, mode: Snapshot["trimMode"], drag: PieceDrag | null): SequenceEntry[] {
  const present = viewSequence(view);
  if (!drag) return present;
  const context = { mode: mode === "cut" ? "trim" : mode, limitOf: limitOf(view), frameRate: view.source.frameRate } as const;
  return dragClip(present, drag, context) ?? present;
}

export function useGripDrag(level: number, snapshot: Snapshot, lengthMs: number) {
  const { store, playback } = useEditor();
  const [drag, setDrag] = useState<PieceDrag | null>(null);
  const pressed = useRef<{ x: number; edgeMs: number } | null>(null);
  const latest = useRef<PieceDrag | null>(null);

  const show = (next: PieceDrag | null) => {
    latest.current = next;
    setDrag(next);
  };

  const cancel = useCallback(() => {
    pressed.current = null;
    latest.current = null;
    setDrag(null);
  }, []);

  useEffect(() => {
    if (!drag) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") cancel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [drag, cancel]);

  const start = (event: ReactPointerEvent<HTMLElement>, piece: SequenceEntry, grip: PieceDrag["grip"]) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    pressed.current = { x: event.clientX, edgeMs: grip === "end" ? piece.timelineEndMs : piece.timelineStartMs };
    show({ id: piece.id, grip, byMs: 0, guideMs: null });
  };

  const move = (event: ReactPointerEvent<HTMLElement>) => {
    const from = pressed.current;
    const current = latest.current;
    if (!from || !current) return;
    const byMs = ((event.clientX - from.x) / pxPerSecond(level)) * 1000;
    if (!snapsNow(snapshot.snapping, event.altKey)) {
      show({ ...current, byMs, guideMs: null });
      return;
    }
    const view = snapshot.view;
    const targets = snapTargets(
      view,
      timelinePieces(view),
      {
        playheadMs: playback.state.playhead,
        exportRange: shownExportRange(snapshot.exportRange, lengthMs),
        clipLengthMs: lengthMs,
      },
      { kind: "piece", id: current.id },
    );
    const snapped = snapDrag([from.edgeMs], byMs, targets, level);
    show({ ...current, byMs: snapped.byMs, guideMs: snapped.guideMs });
  };

  const end = () => {
    const done = latest.current;
    cancel();
    if (!done || done.byMs === 0) return;
    const clips = draggedPieces(snapshot.view, snapshot.trimMode, done);
    const mode = snapshot.trimMode === "cut" ? "trim" : snapshot.trimMode;
    store.run({ kind: "sequence", clips, describing: pieceDragDescribing(mode, done.grip) });
  };

  return { drag, start, move, end, cancel };
}
