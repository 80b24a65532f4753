// The stage: the clip's shape, the two decks drawing the pieces at the playhead
// (both during a transition), the overlays, the captions and the guides over
// them, and the preview's sound mixed as the clip will sound.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { Spinner } from "@/components/ui/spinner";
import { useCommands } from "../kit/commands-context";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { shapeRatio } from "../model/framing";
import { fileTimeOf, mediaEntryOf, type Piece, timelinePieces, transitionAt } from "../model/timeline";
import { usePlayhead, usePlaying } from "../kit/use-playback";
import { clipDuration } from "../model/editor-view";
import { CaptionLayer } from "./CaptionLayer";
import type { DeckSlot } from "./deck-plan";
import { deckGrade, DeckLayer } from "./DeckLayer";
import { StageFollow } from "./follow/StageFollow";
import { Decks, type DecksShown } from "./decks";
import { Guides } from "./Guides";
import { HandFraming } from "./hand-framing/HandFraming";
import { BoxEditor, useBoxesPlaced } from "./panes/BoxEditor";
import { PaneChooser } from "./panes/PaneChooser";
import { PaneCropDialog } from "./panes/PaneCropDialog";
import { mixAt, pieceSounds } from "./mix";
import { PreviewMixer } from "./mixer";
import { OverlayLayer } from "./OverlayLayer";
import { playbackMessage } from "./playback-message";
import { fillerAddress, keepFillerAt } from "./plan/filler";
import { previewScale } from "./plan/paint";
import type { PictureElement } from "./plan/PlanCanvas";
import type { StagePicture } from "./plan/SpeakerWindow";
import { pictureBoxOf, pictureSizeOf, planRegions, type Region, showsVideoBelow } from "./plan/regions";
import { canvasSize, type Size } from "../model/stage-window";
import { transitionLayers } from "./transitions";

const DEFAULT_ASPECT = 9 / 16;
const SLOTS: readonly DeckSlot[] = [0, 1];

/** What each deck has, with one deck's replaced. */
const withSlot = <T,>(pair: readonly [T, T], slot: DeckSlot, value: T): readonly [T, T] =>
  slot === 0 ? [value, pair[1]] : [pair[0], value];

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
  const { view, canvasZoom, soloed, volume, muted, exportRange, reframing, cropping, preview } = useSnapshot();
  const t = usePlayhead();
  const playing = usePlaying();
  const [roomRef, room] = useRoom();
  const boxesPlaced = useBoxesPlaced() !== null;
  const firstDeck = useRef<HTMLVideoElement>(null);
  const secondDeck = useRef<HTMLVideoElement>(null);
  const [decks, setDecks] = useState<Decks | null>(null);
  const [mixer, setMixer] = useState<PreviewMixer | null>(null);
  const shown = useDecksShown(decks);
  // Each deck's picture size as its file tells it, for a document that does not know the recording's.
  const [loaded, setLoaded] = useState<readonly [Size | null, Size | null]>([null, null]);
  const [filler, setFiller] = useState<HTMLVideoElement | null>(null);
  const [fillerSize, setFillerSize] = useState<Size | null>(null);
  const [pictureElements, setPictureElements] = useState<readonly [PictureElement | null, PictureElement | null]>([null, null]);
  const deckReports = useMemo(
    () =>
      SLOTS.map((slot) => ({
        element: (element: PictureElement | null) => setPictureElements((elements) => withSlot(elements, slot, element)),
        size: (size: Size) => setLoaded((sizes) => withSlot(sizes, slot, size)),
      })),
    [],
  );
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
  const stillOf = useCallback(
    (piece: Piece | null) => {
      const entry = piece && mediaEntryOf(view, piece.media);
      return entry?.state === "ready" && entry.kind === "image" ? entry.url : null;
    },
    [view],
  );
  const isStill = useCallback((piece: Piece) => stillOf(piece) !== null, [stillOf]);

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
    () => decks?.setTimeline({ pieces, sourceOf, isStill, lengthMs, loop: exportRange }),
    [decks, pieces, sourceOf, isStill, lengthMs, exportRange],
  );

  useEffect(() => {
    if (!mixer || !decks) return;
    mixer.setSounds(view.audio.layers, view.audio.music, pieceSounds(view, pieces, platform.sourceUrl()));
    const mixNow = () => {
      const state = playback.state;
      if (state.playing) mixer.start();
      const { holds, live, stalled } = decks.shown;
      const gains = mixAt({ view, pieces, lengthMs, t: state.playhead, holds, live, soloed, volume, muted });
      mixer.update(gains, { t: state.playhead, moving: state.playing && !stalled, aheadMs: decks.reportedAheadMs });
    };
    mixNow();
    const stops = [playback.subscribe(mixNow), decks.subscribe(mixNow)];
    return () => stops.forEach((stop) => stop());
  }, [mixer, decks, playback, platform, view, pieces, lengthMs, soloed, volume, muted]);

  const belowFiller = view.frame.filler;
  useEffect(() => {
    if (filler && belowFiller) keepFillerAt(filler, belowFiller, t, playing && !shown.stalled);
  }, [filler, belowFiller, t, playing, shown.stalled]);

  const aspect = shapeRatio(view.frame.aspectRatio) ?? DEFAULT_ASPECT;
  // Placing boxes puts the whole recording beside the frame, each in half of the room.
  const besideRoom = { width: boxesPlaced ? room.width / 2 - 24 : 0, height: room.height - 24 };
  const stageRoom = boxesPlaced ? { width: room.width / 2, height: room.height } : room;
  const { width, height } = canvasSize(canvasZoom, view.frame, aspect, stageRoom, window.devicePixelRatio || 1);
  const layers = deckLayers(shown, pieces, t, width, height);
  const regions = SLOTS.map((slot): Region[] => {
    const piece = shown.holds[slot];
    if (!piece) return [];
    const picture = pictureSizeOf(view, piece, loaded[slot]);
    return planRegions({
      view,
      piece,
      t: Math.max(t, piece.clip.start),
      surface: { width, height },
      picture,
      filler: fillerSize,
    });
  });
  const livePiece = shown.holds[shown.live];
  // Where the recording's picture lies, for what is drawn over it: its sharp region, or its first pane.
  const recordingRegion = livePiece?.media === null ? regions[shown.live].find((region) => !region.blurred) : undefined;
  const recordingPicture = recordingRegion ? pictureBoxOf(recordingRegion) : null;
  const fillerUrl = shown.holds.some((piece) => piece && showsVideoBelow(view, piece)) ? fillerAddress(view.frame.filler) : null;
  const surfaceScale = (window.devicePixelRatio || 1) * previewScale(preview, playing);
  const livePicture: StagePicture | null = livePiece && {
    regions: regions[shown.live],
    piece: pictureElements[shown.live],
    filler,
    scale: surfaceScale,
    filter: deckGrade(livePiece, shown.live).filter,
  };
  const message = playbackMessage(
    livePiece,
    livePiece && (sourceOf(livePiece) ?? stillOf(livePiece)),
    shown.failed,
    platform.sourceUnplayable(),
  );

  return (
    <div
      ref={roomRef}
      // Fitted, the stage never needs the room to scroll: scrollbars coming and going would
      // change the room it is fitted to while it is drawn.
      className={`relative flex min-h-0 flex-1 gap-3 px-3 py-2 ${canvasZoom === "fit" ? "overflow-hidden" : "overflow-auto"}`}
    >
      <div
        data-slot="stage"
        // Not selectable: a browser paints a selected picture blue, which the file never shows.
        className="relative m-auto shrink-0 overflow-hidden bg-black select-none"
        style={{ width, height }}
        aria-label="Stage"
        role="group"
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
                regions={regions[slot]}
                still={stillOf(piece)}
                width={width}
                height={height}
                scale={surfaceScale}
                filler={filler}
                onPictureElement={deckReports[slot].element}
                onPictureSize={deckReports[slot].size}
              />
            );
          })}
          {fillerUrl && (
            <video
              ref={setFiller}
              src={fillerUrl}
              muted
              loop
              preload="auto"
              playsInline
              data-slot="filler"
              className="hidden"
              onLoadedMetadata={(event) =>
                setFillerSize({ width: event.currentTarget.videoWidth, height: event.currentTarget.videoHeight })
              }
            />
          )}
        </div>
        <OverlayLayer
          t={t}
          width={width}
          height={height}
          moving={playing && !shown.stalled}
          mixer={mixer}
          picture={livePicture}
        />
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
        <PaneChooser />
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
      {boxesPlaced && <BoxEditor {...besideRoom} />}
      <PaneCropDialog />
    </div>
  );
}
