// A press on a timeline handle: followed live, snapped, cancelled by Escape, and one edit on release.
import { useCallback, useEffect, useRef, useState } from "react";
import { viewSequence } from "../model/change";
import type { ClipDocument } from "../model/document";
import type { SequenceEntry } from "../model/document-frame";
import { layOut, pieceLength } from "../model/sequence";
import { dragClip } from "../model/sequence-drag";
import { timelinePieces } from "../model/timeline";
import type { Snapshot } from "../session/store-types";
import { useEditor } from "./EditorContext";
import { mediaEntryOf } from "../model/timeline-view";
import { shownExportRange } from "../model/timeline-ranges";
import { type Dragged, dragTransitionLength, type Grip, isClick, snapDrag, snapsNow, snapTargets } from "../model/timeline-drag";
import { pxPerSecond } from "../model/timeline-zoom";

/** What a press took hold of. */
export type Handle =
  | { kind: "piece"; id: string; grip: Grip }
  | { kind: "transition"; id: string }
  | { kind: "item"; id: string; grip: Grip }
  | { kind: "fade"; id: string; edge: "in" | "out" }
  | { kind: "volume"; id: string; index: number }
  | { kind: "caption"; phrase: number; grip: Grip }
  | { kind: "playhead" };

export interface Moved {
  byMs: number;
  /** Upward travel in pixels, for handles that move vertically. */
  upPx: number;
}

export interface ActiveDrag extends Moved {
  handle: Handle;
  /** Where a snapped edge landed, for the guide line. */
  guideMs: number | null;
}

export interface DragStart {
  handle: Handle;
  /** Where the moving edges were at the press; empty when the drag does not snap. */
  edges: readonly number[];
  /** What is left out of the snap targets. */
  dragged: Dragged | null;
  /** Called once on release when the handle moved. */
  release: (moved: Moved) => void;
}

/** The longest a piece's source may run: its file's length. */
export function limitOf(view: ClipDocument) {
  return (clip: SequenceEntry) => {
    if (clip.media === null) return view.source.durationMs;
    // A file of unknown length keeps its piece's end as the limit.
    return mediaEntryOf(view, clip.media)?.durationMs ?? clip.sourceEndMs;
  };
}

/** A transition's length after its handle moved, or null when it has none. */
function withTransitionLength(present: readonly SequenceEntry[], id: string, byMs: number): SequenceEntry[] | null {
  const index = present.findIndex((clip) => clip.id === id);
  const [piece, previous] = [present[index], present[index - 1]];
  if (!piece?.transition || !previous) return null;
  const ms = dragTransitionLength(piece.transition.ms ?? 0, byMs, pieceLength(piece), pieceLength(previous));
  return layOut(present.map((clip) => (clip === piece ? { ...clip, transition: { ...piece.transition!, ms } } : clip)));
}

/** The pieces as a drag of a piece or a transition leaves them; null when it changes nothing. */
export function piecesAfterDrag(view: ClipDocument, mode: Snapshot["trimMode"], handle: Handle, byMs: number) {
  const present = viewSequence(view);
  if (handle.kind === "transition") return withTransitionLength(present, handle.id, byMs);
  if (handle.kind !== "piece") return null;
  const context = { mode: mode === "cut" ? "trim" : mode, limitOf: limitOf(view), frameRate: view.source.frameRate } as const;
  return dragClip(present, { id: handle.id, grip: handle.grip, byMs }, context);
}

/** The pieces as the drag would leave them, laid end to end; the view's own when it changes nothing. */
export function draggedPieces(view: ClipDocument, mode: Snapshot["trimMode"], drag: ActiveDrag | null): SequenceEntry[] {
  return (drag && piecesAfterDrag(view, mode, drag.handle, drag.byMs)) ?? viewSequence(view);
}

export function useTimelineDrag(level: number, snapshot: Snapshot, lengthMs: number) {
  const { playback } = useEditor();
  const [drag, setDrag] = useState<ActiveDrag | null>(null);
  const pressed = useRef<{ x: number; y: number; moved: boolean; start: DragStart } | null>(null);
  const latest = useRef<ActiveDrag | null>(null);
  const reading = useRef({ level, snapshot, lengthMs });
  useEffect(() => {
    reading.current = { level, snapshot, lengthMs };
  });

  /** Every time an edge may snap to now, leaving out what is dragged. */
  const targetsNow = (dragged: Dragged | null) => {
    const { snapshot, lengthMs } = reading.current;
    const view = snapshot.view;
    const at = {
      playheadMs: playback.state.playhead,
      exportRange: shownExportRange(snapshot.exportRange, lengthMs),
      clipLengthMs: lengthMs,
    };
    return snapTargets(view, timelinePieces(view), at, dragged);
  };

  const show = (next: ActiveDrag | null) => {
    latest.current = next;
    setDrag(next);
  };

  const cancel = useCallback(() => {
    pressed.current = null;
    latest.current = null;
    setDrag(null);
  }, []);

  const move = useCallback((event: PointerEvent) => {
    const from = pressed.current;
    if (!from) return;
    const [dx, dy] = [event.clientX - from.x, event.clientY - from.y];
    // A press that has not travelled 4 px is still a click.
    if (!from.moved && isClick(dx, dy)) return;
    from.moved = true;
    const { level, snapshot } = reading.current;
    const byMs = (dx / pxPerSecond(level)) * 1000;
    const { handle, edges, dragged } = from.start;
    if (edges.length === 0 || !snapsNow(snapshot.snapping, event.altKey)) {
      show({ handle, byMs, upPx: -dy, guideMs: null });
      return;
    }
    const snapped = snapDrag(edges, byMs, targetsNow(dragged), level);
    show({ handle, byMs: snapped.byMs, upPx: -dy, guideMs: snapped.guideMs });
    // `targetsNow` reads the latest values through a ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const end = useCallback(() => {
    const from = pressed.current;
    const done = latest.current;
    cancel();
    if (from && done && (done.byMs !== 0 || done.upPx !== 0)) from.start.release({ byMs: done.byMs, upPx: done.upPx });
  }, [cancel]);

  useEffect(() => {
    if (!drag) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") cancel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [drag, cancel]);

  useEffect(() => {
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", cancel);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", cancel);
    };
  }, [move, end, cancel]);

  /** Takes hold of a handle; the row has already checked that it may be dragged. */
  const start = (event: { clientX: number; clientY: number }, begun: DragStart) => {
    pressed.current = { x: event.clientX, y: event.clientY, moved: false, start: begun };
    show({ handle: begun.handle, byMs: 0, upPx: 0, guideMs: null });
  };

  return { drag, start, cancel, targetsNow };
}

export type TimelineDrag = ReturnType<typeof useTimelineDrag>;
