// The stage: the clip's shape, the two decks drawing the pieces at the playhead
// (both during a transition), the overlays, the captions and the guides over
// them, and the preview's sound mixed as the clip will sound.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { Spinner } from "@/components/ui/spinner";
import { useCommands } from "../commands/CommandsProvider";
import { useEditor, useSnapshot } from "../frame/EditorContext";
import { shapeRatio } from "../model/framing";
import { fileTimeOf, mediaEntryOf, type Piece, timelinePieces, transitionAt } from "../model/timeline";
import { usePlayhead, usePlaying } from "../panels/use-playback";
import { clipDuration } from "../session/EditorStore";
import { CaptionLayer } from "./CaptionLayer";
import type { DeckSlot } from "./deck-plan";
import { DeckLayer } from "./DeckLayer";
import { StageFollow } from "./follow/StageFollow";
import { Decks, type DecksShown } from "./decks";
import { Guides } from "./Guides";
import { HandFraming } from "./hand-framing/HandFraming";
import { mixAt, pieceSounds } from "./mix";
import { PreviewMixer } from "./mixer";
import { OverlayLayer } from "./OverlayLayer";
import { piecePictureBox } from "./piece-picture";
import { playbackMessage } from "./playback-message";
import { canvasSize } from "./stage-window";
import { transitionLayers } from "./transitions";

const DEFAULT_ASPECT = 9 / 16;
const SLOTS: readonly DeckSlot[] = [0, 1];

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

const NOTHING_SHOWN: DecksShown = { holds: [null, null], live: 0, stalled: false, failed: false };

function useDecksShown(decks: Decks | null): DecksShown {
  return useSyncExternalStore(
    (changed) => decks?.subscribe(changed) ?? (() => undefined),
    () => decks?.shown ?? NOTHING_SHOWN,
  );
}

/** How each deck is drawn at t: the live one alone, or both by the transition's layers. */
function deckLayers(shown: DecksShown, pieces: readonly Piece[], t: number, width: number, height: number) {
  const transition = transitionAt(pieces, t);
  const layers = transition
    ? transitionLayers(transition.arriving.transition?.kind ?? "crossfade", transition.progress, width, height)
    : transitionLayers("crossfade", 1, width, height).filter((layer) => layer.piece === "entering");
  return SLOTS.map((slot) => {
    const role = slot === shown.live ? "entering" : transition ? "leaving" : null;
    const order = layers.findIndex((layer) => layer.piece === role);
    return order < 0 ? null : { layer: layers[order], order };
  });
}

export function Stage({ onAnalyser }: { onAnalyser: (analyser: AnalyserNode) => void }) {
  const { playback, platform, store } = useEditor();
  const { run } = useCommands();
  const { view, canvasZoom, soloed, volume, muted, exportRange, reframing, cropping } = useSnapshot();
  const t = usePlayhead();
  const playing = usePlaying();
  const [roomRef, room] = useRoom();
  const firstDeck = useRef<HTMLVideoElement>(null);
  const secondDeck = useRef<HTMLVideoElement>(null);
  const [decks, setDecks] = useState<Decks | null>(null);
  const [mixer, setMixer] = useState<PreviewMixer | null>(null);
  const shown = useDecksShown(decks);
  const pieces = useMemo(() => timelinePieces(view), [view]);
  const lengthMs = clipDuration(view);

  const sourceOf = useCallback(
    (piece: Piece) => {
      if (piece.media === null) return platform.sourceUrl();
      const entry = mediaEntryOf(view, piece.media);
      return entry?.state === "ready" && entry.kind === "video" ? (entry.proxyUrl ?? entry.url) : null;
    },
    [view, platform],
  );

  useEffect(() => {
    const [first, second] = [firstDeck.current, secondDeck.current];
    if (!first || !second) return;
    const made = new PreviewMixer(onAnalyser);
    const madeDecks = new Decks([first, second], playback);
    const detach = [made.attach("deck-0", first), made.attach("deck-1", second)];
    setDecks(madeDecks);
    setMixer(made);
    return () => {
      detach.forEach((each) => each());
      madeDecks.dispose();
      made.dispose();
    };
  }, [playback, onAnalyser]);

  useEffect(
    () => decks?.setTimeline({ pieces, sourceOf, lengthMs, loop: exportRange }),
    [decks, pieces, sourceOf, lengthMs, exportRange],
  );

  useEffect(() => {
    if (!mixer || !decks) return;
    mixer.setSounds(view.audio.layers, view.audio.music, pieceSounds(view, pieces, platform.sourceUrl()));
    const mixNow = () => {
      const state = playback.state;
      if (state.playing) mixer.start();
      const { holds, live, stalled } = decks.shown;
      const gains = mixAt({ view, pieces, lengthMs, t: state.playhead, holds, live, soloed, volume, muted });
      mixer.update(gains, { t: state.playhead, moving: state.playing && !stalled });
    };
    mixNow();
    const stops = [playback.subscribe(mixNow), decks.subscribe(mixNow)];
    return () => stops.forEach((stop) => stop());
  }, [mixer, decks, playback, platform, view, pieces, lengthMs, soloed, volume, muted]);

  const aspect = shapeRatio(view.frame.aspectRatio) ?? DEFAULT_ASPECT;
  const { width, height } = canvasSize(canvasZoom, view.frame, aspect, room, window.devicePixelRatio || 1);
  const layers = deckLayers(shown, pieces, t, width, height);
  const livePiece = shown.holds[shown.live];
  const recordingPicture =
    livePiece && livePiece.media === null
      ? piecePictureBox(view, livePiece, Math.max(t, livePiece.clip.start), width, height)
      : null;
  const message = playbackMessage(livePiece, livePiece && sourceOf(livePiece), shown.failed, platform.sourceUnplayable());

  return (
    <div ref={roomRef} className="relative flex min-h-0 flex-1 overflow-auto p-3">
      <div
        data-slot="stage"
        className="relative m-auto shrink-0 overflow-hidden bg-black"
        style={{ width, height }}
        aria-label="Stage"
        role="img"
        onDoubleClick={(event) => {
          if (event.target === event.currentTarget || (event.target as Element).closest("[data-slot=deck-layer]")) {
            if (!reframing && cropping === null) run("framing.byHand");
          }
        }}
      >
        <div className="absolute inset-0 isolate">
          {SLOTS.map((slot) => {
            const piece = shown.holds[slot];
            return (
              <DeckLayer
                key={slot}
                ref={slot === 0 ? firstDeck : secondDeck}
                slot={slot}
                piece={piece}
                layer={layers[slot]}
                box={piece && piecePictureBox(view, piece, Math.max(t, piece.clip.start), width, height)}
                width={width}
                height={height}
              />
            );
          })}
        </div>
        <OverlayLayer t={t} width={width} height={height} moving={playing && !shown.stalled} mixer={mixer} />
        <CaptionLayer
          document={view}
          t={t}
          width={width || null}
          height={height}
          editable
          onPlacement={(placement, coalesceKey) => store.run({ kind: "captionPlacement", placement }, coalesceKey ?? undefined)}
        />
        <Guides frame={view.frame} />
        <HandFraming width={width} height={height} />
        <StageFollow
          at={livePiece && recordingPicture ? { picture: recordingPicture, sourceMs: fileTimeOf(livePiece, t) } : null}
        />
        {message && (
          <p
            role="status"
            className="absolute inset-x-4 top-1/2 z-40 -translate-y-1/2 rounded bg-black/70 p-3 text-center text-sm text-white"
          >
            {message}
          </p>
        )}
        {shown.stalled && (
          <div className="absolute inset-0 z-40 flex items-center justify-center bg-black/30 text-white">
            <Spinner className="size-8" />
          </div>
        )}
      </div>
    </div>
  );
}
