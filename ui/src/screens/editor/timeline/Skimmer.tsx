// Hovering over the Video row while nothing plays or drags shows the picture at that moment above the pointer.
import { useEffect, useRef } from "react";
import type { SequenceEntry } from "../model/document-frame";
import { formatTimecode } from "../model/timecode";
import { pieceAt } from "../model/timeline";
import { useEditor } from "../kit/EditorContext";
import { useLanes } from "./TrackRow";
import { mediaEntryOf } from "../model/timeline-view";

const BOX_PX = 170;
const PICTURE = { width: 160, height: 90 };
/** The hidden player seeks only for a moment this far from the one it shows. */
const SEEK_STEP_MS = 40;

export interface Skim {
  clientX: number;
  /** The row's top and the tracks' left and right edges on the screen. */
  rowTop: number;
  viewLeft: number;
  viewRight: number;
  atMs: number;
}

export function Skimmer({ skim, pieces }: { skim: Skim; pieces: readonly SequenceEntry[] }) {
  const { platform } = useEditor();
  const { snapshot } = useLanes();
  const player = useRef<HTMLVideoElement>(null);
  const shown = useRef<number | null>(null);
  const spans = pieces.map((piece) => ({ piece, clip: { start: piece.timelineStartMs, end: piece.timelineEndMs } }));
  const under = pieceAt(spans, skim.atMs)?.piece;
  const entry = under && mediaEntryOf(snapshot.view, under.media);
  const address = !under ? null : under.media === null ? platform.sourceUrl() : (entry?.proxyUrl ?? entry?.url ?? null);
  const fileMs = under ? under.sourceStartMs + (skim.atMs - under.timelineStartMs) * under.speed : 0;

  useEffect(() => {
    shown.current = null;
  }, [address]);
  useEffect(() => {
    const video = player.current;
    if (!video || (shown.current !== null && Math.abs(shown.current - fileMs) <= SEEK_STEP_MS)) return;
    shown.current = fileMs;
    video.currentTime = fileMs / 1000;
  }, [fileMs, address]);

  if (!address) return null;
  const left = Math.min(Math.max(skim.clientX - BOX_PX / 2, skim.viewLeft), skim.viewRight - BOX_PX);
  return (
    <div
      aria-hidden
      className="pointer-events-none fixed z-50 rounded border bg-black p-1 text-center font-mono text-[10px] text-white shadow-lg"
      style={{ left, top: skim.rowTop - PICTURE.height - 24, width: BOX_PX }}
    >
      <video ref={player} src={address} muted preload="auto" className="mx-auto bg-black object-contain" style={PICTURE} />
      {formatTimecode(skim.atMs, snapshot.view.source.frameRate)}
    </div>
  );
}
