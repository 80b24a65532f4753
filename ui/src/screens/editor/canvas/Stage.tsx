// The stage: the clip's shape, the recording drawn through its framing window
// at the playhead, and the captions and texts over it.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { Spinner } from "@/components/ui/spinner";
import { useEditor, useSnapshot } from "../frame/EditorContext";
import { shapeRatio } from "../model/framing";
import { fileTimeOf, pieceAt, timelinePieces } from "../model/timeline";
import { CaptionLayer } from "./CaptionLayer";
import { gradeFilter } from "./colour-grade";
import { HandFraming } from "./hand-framing/HandFraming";
import { Deck } from "./deck";
import { StageFollow } from "./follow/StageFollow";
import { overlaysShown } from "./overlays-shown";
import { pictureBox, stageSize, stageWindowAt } from "./stage-window";
import { TextOverlay } from "./TextOverlay";

const DEFAULT_ASPECT = 9 / 16;

/** The size of the element in px, followed as it changes. */
function useRoom() {
  const ref = useRef<HTMLDivElement>(null);
  const [room, setRoom] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) =>
      setRoom({ width: entry.contentRect.width, height: entry.contentRect.height }),
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, room] as const;
}

/** The playhead, drawn again as it moves. */
export function usePlayhead(): number {
  const { playback } = useEditor();
  return useSyncExternalStore(
    (changed) => playback.subscribe(changed),
    () => playback.state.playhead,
  );
}

export function Stage({ onAnalyser }: { onAnalyser: (analyser: AnalyserNode) => void }) {
  const { playback, platform, store } = useEditor();
  const { view } = useSnapshot();
  const t = usePlayhead();
  const [roomRef, room] = useRoom();
  const videoRef = useRef<HTMLVideoElement>(null);
  const [deck, setDeck] = useState<Deck | null>(null);
  const [stalled, setStalled] = useState(false);
  const pieces = useMemo(() => timelinePieces(view), [view]);

  useEffect(() => {
    const video = videoRef.current;
    if (!video) return;
    const made = new Deck(video, playback, onAnalyser);
    setDeck(made);
    return () => made.dispose();
  }, [playback, onAnalyser]);
  useEffect(() => deck?.setPieces(pieces), [deck, pieces]);

  const { width, height } = stageSize(shapeRatio(view.frame.aspectRatio) ?? DEFAULT_ASPECT, room);
  const piece = pieceAt(pieces, t);
  const window = piece && piece.media === null ? stageWindowAt(view.frame, view.source, fileTimeOf(piece, t)) : null;
  const picture = window && pictureBox(window, width, height);
  const grade = piece && gradeFilter(piece.colour);
  const frameShape = { width: view.frame.width, height: view.frame.height, safeZones: view.frame.safeZones };

  return (
    <div ref={roomRef} className="relative flex min-h-0 flex-1 items-center justify-center overflow-hidden p-3">
      <div
        data-slot="stage"
        className="relative overflow-hidden bg-black"
        style={{ width, height }}
        aria-label="Stage"
        role="img"
      >
        {grade && (
          <svg aria-hidden className="absolute size-0">
            <filter id={grade.name} colorInterpolationFilters="sRGB">
              <feColorMatrix type="matrix" values={grade.matrix.join(" ")} />
            </filter>
          </svg>
        )}
        <video
          ref={videoRef}
          src={platform.sourceUrl()}
          preload="auto"
          playsInline
          data-slot="deck"
          className="absolute max-w-none"
          style={{
            ...(picture ?? { left: 0, top: 0, width: 0, height: 0 }),
            visibility: picture ? "visible" : "hidden",
            filter: grade ? `url(#${grade.name})` : undefined,
          }}
          onWaiting={() => setStalled(true)}
          onPlaying={() => setStalled(false)}
          onSeeked={() => setStalled(false)}
          onCanPlay={() => setStalled(false)}
        />
        {overlaysShown(view.overlays, t).map(({ overlay, hidden }) =>
          overlay.kind === "text" && !hidden ? (
            <TextOverlay key={overlay.id} overlay={overlay} t={t} frame={frameShape} drawnHeight={height} />
          ) : null,
        )}
        <StageFollow at={picture && piece ? { picture, sourceMs: fileTimeOf(piece, t) } : null} />
        <CaptionLayer
          document={view}
          t={t}
          width={width || null}
          height={height}
          editable
          onPlacement={(placement, coalesceKey) => store.run({ kind: "captionPlacement", placement }, coalesceKey ?? undefined)}
        />
        <HandFraming width={width} height={height} />
        {stalled && (
          <div className="absolute inset-0 flex items-center justify-center bg-black/30 text-white">
            <Spinner className="size-8" />
          </div>
        )}
      </div>
    </div>
  );
}
