import {
  type DragEvent as ReactDragEvent,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { useCommands } from "../kit/commands-context";
import { held } from "../commands/rules";
import { clipLength } from "../model/sequence";
import { clamp, snapToFrame } from "../model/timecode";
import { type TimelineSurfaces, useEditor, useSnapshot } from "../kit/EditorContext";
import { selectedIds } from "../model/selection";
import { preferences } from "../session/preferences";
import { CaptionsRow } from "./CaptionsRow";
import { dropMedia, MEDIA_DRAG_TYPE } from "./drop-media";
import { FOLLOWED_ROW_PX, FollowedRow } from "./FollowedRow";
import { OverlayRows, SoundRows } from "./ItemRows";
import { MarkersRow, MARKERS_ROW_PX } from "./markers/MarkersRow";
import { Minimap } from "./Minimap";
import { NamedRow } from "./NamedRow";
import { PlayheadHandle, PlayheadLine, Ruler } from "./Ruler";
import { ClipSelectionBar } from "./selection/ClipSelectionBar";
import { SelectionRow, SELECTION_ROW_PX } from "./selection/SelectionRow";
import { SpeechRow } from "./SpeechRow";
import { TimelineInspector } from "./TimelineInspector";
import { TimelineToolbar } from "./TimelineToolbar";
import { type Lanes, LanesContext } from "./TrackRow";
import { draggedPieces, useTimelineDrag } from "../kit/use-grip-drag";
import { useStoredView } from "./use-stored-view";
import { VideoRow } from "./VideoRow";
import {
  itemsInBand,
  rowHeightPx,
  rowItems,
  selectionAfterBand,
  selectionAfterPress,
  shownTracks,
  TRACK_HEADER_PX,
} from "../model/timeline-view";
import { isClick, snapPoint, snapsNow } from "../model/timeline-drag";
import {
  DEFAULT_ZOOM,
  fitLevel,
  followPlayheadScroll,
  isDrawn,
  msToPx,
  pxToMs,
  scrollKeepingPointer,
  shownWindow,
  stepZoom,
  timelineWidthPx,
  wheelZoom,
} from "../model/timeline-zoom";

const RULER_PX = 24;

interface RubberBand {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  adds: boolean;
}

/** The clip's tracks under the canvas: ruler, rows, playhead, zoom, scrolling, selection and drags. */
export function Timeline() {
  const { store, playback, timeline, platform } = useEditor();
  const commands = useCommands();
  const snapshot = useSnapshot();
  const clipId = snapshot.view.clip.id;
  const frameRate = snapshot.view.source.frameRate;
  const stored = useMemo(() => preferences.view(clipId), [clipId]);
  const [level, setLevel] = useState(() => stored.read()?.zoom ?? DEFAULT_ZOOM);
  const [scroll, setScroll] = useState({ left: 0, width: 0 });
  const [band, setBand] = useState<RubberBand | null>(null);
  const [pressing, setPressing] = useState(false);
  const scroller = useRef<HTMLDivElement>(null);
  const trackRows = useRef<HTMLDivElement>(null);
  const playheadHeld = useRef(false);

  const restingLength = clipLength(draggedPieces(snapshot.view, snapshot.trimMode, null));
  const drag = useTimelineDrag(level, snapshot, restingLength);
  const pieces = draggedPieces(snapshot.view, snapshot.trimMode, drag.drag);
  const lengthMs = clipLength(pieces);
  const editable = held(commands.context()) === null;
  const tracks = shownTracks(snapshot.view);
  const laneWidth = (element: HTMLElement) => element.clientWidth - TRACK_HEADER_PX;

  // The stored position comes back on opening; without one the whole clip fits.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const view = stored.read();
    if (view) element.scrollLeft = msToPx(view.atMs, view.zoom);
    else setLevel(fitLevel(restingLength, laneWidth(element)));
    setScroll({ left: element.scrollLeft, width: laneWidth(element) });
    // Only when the clip opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [stored]);

  useStoredView(stored, playback, level);

  // While playing, the playhead is kept in view; followed without drawing the rows again on every frame.
  useEffect(() => {
    if (!snapshot.following) return;
    return playback.subscribe(({ playhead, playing }) => {
      const element = scroller.current;
      if (!element || !playing) return;
      const next = followPlayheadScroll(msToPx(playhead, level), { scrollLeft: element.scrollLeft, widthPx: laneWidth(element) });
      if (next !== null) element.scrollLeft = next;
    });
  }, [playback, level, snapshot.following]);

  /** The clip time under a pointer. */
  const msAt = (clientX: number) => {
    const element = scroller.current;
    if (!element) return 0;
    return pxToMs(clientX - element.getBoundingClientRect().left - TRACK_HEADER_PX + element.scrollLeft, level);
  };

  const zoomTo = (next: number, pointerFromLanePx?: number) => {
    const element = scroller.current;
    if (!element || next === level) return;
    const anchor = pointerFromLanePx ?? msToPx(playback.state.playhead, level) - element.scrollLeft;
    const left = scrollKeepingPointer(element.scrollLeft, anchor, level, next);
    setLevel(next);
    requestAnimationFrame(() => {
      element.scrollLeft = left;
    });
  };

  // The toolbar and the key map's zoom commands.
  const zoomAs: TimelineSurfaces["zoomTimeline"] = (how) => {
    const element = scroller.current;
    if (!element) return;
    if (how === "in" || how === "out") zoomTo(stepZoom(level, how === "in" ? 1 : -1));
    else if (how === "fit") zoomTo(fitLevel(lengthMs, laneWidth(element)), 0);
    else {
      const next = fitLevel(how.endMs - how.startMs, laneWidth(element) - 32);
      setLevel(next);
      requestAnimationFrame(() => {
        element.scrollLeft = msToPx(how.startMs, next);
      });
    }
  };

  // Control or Command with the wheel zooms about the pointer; the page must not zoom too.
  const zoomRef = useRef(zoomTo);
  const zoomAsRef = useRef(zoomAs);
  const levelRef = useRef(level);
  useLayoutEffect(() => {
    zoomRef.current = zoomTo;
    zoomAsRef.current = zoomAs;
    levelRef.current = level;
  });
  useEffect(() => timeline.attach({ zoomTimeline: (how) => zoomAsRef.current(how) }), [timeline]);
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      const next = wheelZoom(levelRef.current, event, element.clientHeight);
      zoomRef.current(next, event.clientX - element.getBoundingClientRect().left - TRACK_HEADER_PX);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  /** The playhead dragged: snapped (not to itself), on the frame grid, inside the clip. */
  const movePlayhead = (event: ReactPointerEvent) => {
    const ms = msAt(event.clientX);
    const snapped = snapsNow(snapshot.snapping, event.altKey)
      ? snapPoint(ms, drag.targetsNow({ kind: "playhead" }), level).ms
      : ms;
    playback.seek(clamp(snapToFrame(snapped, frameRate), 0, lengthMs));
  };

  // A press on empty row space: a rubber band, or a click that moves the playhead.
  useEffect(() => {
    if (!band) return;
    const onMove = (event: PointerEvent) => setBand((b) => b && { ...b, x1: event.clientX, y1: event.clientY });
    const onUp = (event: PointerEvent) => {
      setBand(null);
      const rows = trackRows.current;
      if (!rows) return;
      if (isClick(event.clientX - band.x0, event.clientY - band.y0)) {
        playback.seek(Math.min(lengthMs, msAt(band.x0)));
        return;
      }
      const top = rows.getBoundingClientRect().top;
      const [from, to] = [msAt(Math.min(band.x0, event.clientX)), msAt(Math.max(band.x0, event.clientX))];
      const banded = itemsInBand(
        rowItems(snapshot.view, pieces, tracks),
        (track) => rowHeightPx(track, snapshot.collapsed.includes(track)),
        {
          range: { start: from, end: to },
          top: Math.min(band.y0, event.clientY) - top,
          bottom: Math.max(band.y0, event.clientY) - top,
        },
      );
      store.select(selectionAfterBand(snapshot.selection, banded, band.adds));
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  });

  useEffect(() => {
    if (!pressing) return;
    const release = () => setPressing(false);
    window.addEventListener("pointerup", release);
    window.addEventListener("pointercancel", release);
    return () => {
      window.removeEventListener("pointerup", release);
      window.removeEventListener("pointercancel", release);
    };
  }, [pressing]);

  const pressRows = (event: ReactPointerEvent<HTMLElement>) => {
    const lane = event.target instanceof Element && event.target.hasAttribute("data-lane");
    if (!lane || event.button !== 0) return;
    setBand({ x0: event.clientX, y0: event.clientY, x1: event.clientX, y1: event.clientY, adds: event.shiftKey });
  };

  // The time under a right click on empty row space is the menu's target.
  const nameTimeUnder = (event: ReactMouseEvent<HTMLElement>) => {
    if (event.target instanceof HTMLElement && event.target.hasAttribute("data-lane")) {
      event.target.setAttribute("data-target-at-ms", String(Math.round(msAt(event.clientX))));
    }
  };

  const canDrop = editable && !snapshot.locked.includes("video");
  const dragOver = (event: ReactDragEvent) => {
    if (canDrop && event.dataTransfer.types.includes(MEDIA_DRAG_TYPE)) event.preventDefault();
  };
  const drop = (event: ReactDragEvent) => {
    const id = event.dataTransfer.getData(MEDIA_DRAG_TYPE);
    if (!canDrop || !id) return;
    event.preventDefault();
    const atMs = msAt(event.clientX);
    void platform.listMedia().then((media) => {
      const command = dropMedia(store.snapshot().view, media, id, atMs);
      if (command) store.run(command);
    });
  };

  const selected = selectedIds(snapshot.selection);
  const lanes: Lanes = {
    level,
    snapshot,
    drag,
    lengthMs,
    shownMs: shownWindow({ scrollLeft: scroll.left, widthPx: scroll.width }, level),
    drawn: (range) =>
      isDrawn(
        { left: msToPx(range.start, level), right: msToPx(range.end, level) },
        { scrollLeft: scroll.left, widthPx: scroll.width },
      ),
    editable,
    msAt,
    isSelected: (id) => selected.includes(id),
    pressItem: (id, press) => {
      if (!press.primary && !press.secondary) return false;
      store.select(selectionAfterPress(snapshot.selection, id, press));
      return press.primary && !press.adds;
    },
  };

  const widthPx = timelineWidthPx(lengthMs, level);
  const guideMs = drag.drag?.guideMs;

  return (
    <LanesContext.Provider value={lanes}>
      <div className="flex h-full flex-col text-sm" data-editor-surface="timeline">
        <ClipSelectionBar />
        <TimelineToolbar level={level} lengthMs={lengthMs} frameRate={frameRate} zoomAs={zoomAs} />
        <div className="flex min-h-0 flex-1">
          <div className="flex min-w-0 flex-1 flex-col">
            <Minimap
              level={level}
              lengthMs={lengthMs}
              scroll={scroll}
              scrollTo={(left) => scroller.current?.scrollTo({ left })}
            />
            <div
              ref={scroller}
              data-tracks
              className="relative min-h-0 flex-1 overflow-auto"
              onPointerDownCapture={() => setPressing(true)}
              onScroll={(event) => setScroll({ left: event.currentTarget.scrollLeft, width: laneWidth(event.currentTarget) })}
              onDragOver={dragOver}
              onDrop={drop}
            >
              <div className="relative min-h-full" style={{ width: TRACK_HEADER_PX + widthPx }}>
                <div className="sticky top-0 z-30 flex bg-background" style={{ height: RULER_PX }}>
                  <div className="sticky left-0 z-20 shrink-0 border-r border-b bg-muted" style={{ width: TRACK_HEADER_PX }} />
                  <div
                    aria-label="Ruler"
                    className="relative flex-1 cursor-pointer border-b bg-muted/20"
                    onPointerDown={(event) => {
                      playheadHeld.current = true;
                      event.currentTarget.setPointerCapture?.(event.pointerId);
                      movePlayhead(event);
                    }}
                    onPointerMove={(event) => playheadHeld.current && movePlayhead(event)}
                    onPointerUp={() => {
                      playheadHeld.current = false;
                    }}
                  >
                    <Ruler level={level} scrollLeft={scroll.left} widthPx={scroll.width} />
                    <PlayheadHandle level={level} lengthMs={lengthMs} />
                  </div>
                </div>
                <NamedRow name="Selection" heightPx={SELECTION_ROW_PX}>
                  <SelectionRow level={level} />
                </NamedRow>
                <NamedRow name="Markers" heightPx={MARKERS_ROW_PX}>
                  <MarkersRow level={level} lengthMs={lengthMs} />
                </NamedRow>
                {snapshot.view.follow && (
                  <NamedRow name="Followed" heightPx={FOLLOWED_ROW_PX}>
                    <FollowedRow level={level} />
                  </NamedRow>
                )}
                <div ref={trackRows} onPointerDown={pressRows} onContextMenu={nameTimeUnder}>
                  <VideoRow pieces={pieces} />
                  <OverlayRows tracks={tracks} />
                  <CaptionsRow tracks={tracks} />
                  <SpeechRow pieces={pieces} />
                  <SoundRows tracks={tracks} />
                </div>
                {guideMs != null && (
                  <div
                    className="pointer-events-none absolute top-0 bottom-0 z-10 w-px bg-amber-400"
                    style={{ left: TRACK_HEADER_PX + msToPx(guideMs, level) }}
                  />
                )}
                <PlayheadLine level={level} />
              </div>
              {band && (
                <div
                  aria-hidden
                  className="pointer-events-none fixed z-40 border border-sky-400 bg-sky-400/15"
                  style={{
                    left: Math.min(band.x0, band.x1),
                    top: Math.min(band.y0, band.y1),
                    width: Math.abs(band.x1 - band.x0),
                    height: Math.abs(band.y1 - band.y0),
                  }}
                />
              )}
            </div>
          </div>
          <TimelineInspector pressing={pressing} />
        </div>
      </div>
    </LanesContext.Provider>
  );
}
