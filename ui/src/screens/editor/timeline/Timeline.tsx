import { MinusIcon, PlusIcon } from "lucide-react";
import {
  type PointerEvent as ReactPointerEvent,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import { Button } from "@/components/ui/button";
import { clipLength } from "../model/sequence";
import { formatTimecode } from "../model/timecode";
import { type TimelineSurfaces, useEditor, useSnapshot } from "../frame/EditorContext";
import { preferences } from "../session/preferences";
import { draggedPieces, useGripDrag } from "./use-grip-drag";
import {
  DEFAULT_ZOOM,
  fitLevel,
  followPlayheadScroll,
  MAX_ZOOM,
  msToPx,
  pxToMs,
  rulerLabel,
  rulerStepMs,
  scrollKeepingPointer,
  stepZoom,
  timelineWidthPx,
  wheelZoom,
} from "./view-model";
import { VideoRow } from "./VideoRow";
import { FollowedRow, FollowedRowHeader } from "./FollowedRow";

const HEADER_PX = 96;
const RULER_PX = 24;

function usePlayback() {
  const { playback } = useEditor();
  return useSyncExternalStore(
    (changed) => playback.subscribe(changed),
    () => playback.state,
  );
}

/** The ruler's ticks over the part in view. */
function Ruler({ level, scrollLeft, widthPx }: { level: number; scrollLeft: number; widthPx: number }) {
  const step = rulerStepMs(level);
  const first = Math.floor(pxToMs(scrollLeft, level) / step) * step;
  const last = pxToMs(scrollLeft + widthPx, level);
  const ticks: number[] = [];
  for (let ms = first; ms <= last; ms += step) ticks.push(ms);
  return (
    <>
      {ticks.map((ms) => (
        <span
          key={ms}
          className="absolute top-0 h-full border-l border-muted-foreground/40 pl-1 text-[10px] leading-6 text-muted-foreground select-none"
          style={{ left: msToPx(ms, level) }}
        >
          {rulerLabel(ms, step)}
        </span>
      ))}
    </>
  );
}

/** The clip's tracks under the canvas: ruler, rows, playhead, zoom and scrolling. */
export function Timeline() {
  const { playback, timeline } = useEditor();
  const snapshot = useSnapshot();
  const { playhead, playing } = usePlayback();
  const clipId = snapshot.view.clip.id;
  const frameRate = snapshot.view.source.frameRate;
  const stored = useMemo(() => preferences.view(clipId), [clipId]);
  const [level, setLevel] = useState(() => stored.read()?.zoom ?? DEFAULT_ZOOM);
  const [scroll, setScroll] = useState({ left: 0, width: 0 });
  const tracks = useRef<HTMLDivElement>(null);
  const seeking = useRef(false);

  const pieceDrag = useGripDrag(level, snapshot, clipLength(draggedPieces(snapshot.view, snapshot.trimMode, null)));
  const pieces = draggedPieces(snapshot.view, snapshot.trimMode, pieceDrag.drag);
  const lengthMs = clipLength(pieces);

  // The stored position comes back on opening; without one the whole clip fits.
  useLayoutEffect(() => {
    const element = tracks.current;
    if (!element) return;
    const view = stored.read();
    if (view) element.scrollLeft = msToPx(view.atMs, view.zoom);
    else setLevel(fitLevel(clipLength(draggedPieces(snapshot.view, snapshot.trimMode, null)), element.clientWidth - 32));
    setScroll({ left: element.scrollLeft, width: element.clientWidth });
    // Only when the clip opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [stored]);

  useEffect(() => {
    stored.write({ atMs: pxToMs(scroll.left, level), zoom: level });
  }, [stored, scroll.left, level]);

  // While playing, the playhead is kept in view.
  useEffect(() => {
    const element = tracks.current;
    if (!element || !playing || !snapshot.following) return;
    const next = followPlayheadScroll(msToPx(playhead, level), { scrollLeft: element.scrollLeft, widthPx: element.clientWidth });
    if (next !== null) element.scrollLeft = next;
  }, [playhead, playing, level, snapshot.following]);

  const zoomTo = (next: number, pointerFromTracksPx?: number) => {
    const element = tracks.current;
    if (!element || next === level) return;
    const anchor = pointerFromTracksPx ?? msToPx(playhead, level) - element.scrollLeft;
    const left = scrollKeepingPointer(element.scrollLeft, anchor, level, next);
    setLevel(next);
    requestAnimationFrame(() => {
      element.scrollLeft = left;
    });
  };

  // The toolbar and the key map's zoom commands.
  const zoomAs: TimelineSurfaces["zoomTimeline"] = (how) => {
    const element = tracks.current;
    if (!element) return;
    const width = element.clientWidth - 32;
    if (how === "in" || how === "out") zoomTo(stepZoom(level, how === "in" ? 1 : -1));
    else if (how === "fit") zoomTo(fitLevel(lengthMs, width), 0);
    else {
      const next = fitLevel(how.endMs - how.startMs, width);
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
    const element = tracks.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      const next = wheelZoom(levelRef.current, event, element.clientHeight);
      zoomRef.current(next, event.clientX - element.getBoundingClientRect().left);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const seekTo = (event: ReactPointerEvent<HTMLElement>) => {
    const element = tracks.current;
    if (!element) return;
    const x = event.clientX - element.getBoundingClientRect().left + element.scrollLeft;
    playback.seek(pxToMs(x, level));
  };

  const widthPx = timelineWidthPx(lengthMs, level);
  const drag = pieceDrag.drag;
  const dragged = drag ? pieces.find((piece) => piece.id === drag.id) : undefined;

  return (
    <div className="flex h-full flex-col text-sm">
      <div role="toolbar" aria-label="Timeline tools" className="flex items-center gap-1 border-b px-2 py-1">
        <Button variant="ghost" size="icon-sm" aria-label="Zoom out" disabled={level <= 0} onClick={() => zoomAs("out")}>
          <MinusIcon />
        </Button>
        <Button variant="ghost" size="icon-sm" aria-label="Zoom in" disabled={level >= MAX_ZOOM} onClick={() => zoomAs("in")}>
          <PlusIcon />
        </Button>
        <Button variant="ghost" size="sm" onClick={() => zoomAs("fit")}>
          Fit
        </Button>
        <span className="ml-auto font-mono text-xs tabular-nums" aria-label="Playhead and clip length">
          {formatTimecode(playhead, frameRate)} / {formatTimecode(lengthMs, frameRate)}
        </span>
      </div>
      <div className="flex min-h-0 flex-1">
        <div className="shrink-0 border-r bg-muted/30" style={{ width: HEADER_PX }}>
          <div style={{ height: RULER_PX }} className="border-b" />
          <FollowedRowHeader />
          <div className="flex h-14 items-center px-2 text-xs font-medium">Video</div>
        </div>
        <div
          ref={tracks}
          className="relative min-w-0 flex-1 overflow-x-auto overflow-y-hidden"
          onScroll={(event) => setScroll({ left: event.currentTarget.scrollLeft, width: event.currentTarget.clientWidth })}
        >
          <div className="relative h-full" style={{ width: widthPx }}>
            <div
              aria-label="Ruler"
              className="relative cursor-pointer border-b bg-muted/20"
              style={{ height: RULER_PX }}
              onPointerDown={(event) => {
                seeking.current = true;
                event.currentTarget.setPointerCapture?.(event.pointerId);
                seekTo(event);
              }}
              onPointerMove={(event) => seeking.current && seekTo(event)}
              onPointerUp={() => {
                seeking.current = false;
              }}
            >
              <Ruler level={level} scrollLeft={scroll.left} widthPx={scroll.width} />
            </div>
            <FollowedRow level={level} />
            <VideoRow pieces={pieces} level={level} drag={pieceDrag} frameRate={frameRate} />
            {drag && dragged && (
              <div
                role="status"
                className="pointer-events-none absolute z-20 rounded bg-foreground px-1.5 py-0.5 font-mono text-[11px] text-background"
                style={{ left: msToPx(drag.grip === "end" ? dragged.timelineEndMs : dragged.timelineStartMs, level) + 4, top: 2 }}
              >
                {formatTimecode(dragged.timelineEndMs - dragged.timelineStartMs, frameRate)}
              </div>
            )}
            {drag?.guideMs != null && (
              <div
                className="pointer-events-none absolute top-0 bottom-0 z-10 w-px bg-amber-400"
                style={{ left: msToPx(drag.guideMs, level) }}
              />
            )}
            <div
              aria-hidden
              className="pointer-events-none absolute top-0 bottom-0 z-30 w-px bg-red-500"
              style={{ left: msToPx(playhead, level) }}
            >
              <div className="absolute -top-0 -left-1.5 h-2 w-3 rounded-b-sm bg-red-500" />
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
