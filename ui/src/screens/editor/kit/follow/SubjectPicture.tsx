// The recording at the pinned moment, on which the user draws a box around what to follow.
import { type PointerEvent as ReactPointerEvent, useEffect, useRef, useState } from "react";
import { CORNERS } from "../../model/box-geometry";
import type { Area } from "../../model/document";
import { boxFromGesture, draggedBox, type Point } from "../../model/follow-rules";
import { type DrawnPicture, pointOn, placedOn } from "./picture";

type Gesture =
  { kind: "draw"; press: Point; at: Point; client: Point } | { kind: "resize"; fixed: Point; at: Point; moved: boolean };

export interface PictureBoxes {
  /** What the run found at the pin. */
  found: readonly Area[];
  /** Where the selected subject's stored tracking had it. */
  tracked: Area | null;
  /** The other subjects' boxes at the pin. */
  others: readonly Area[];
  /** The selected subject's box at the pin. */
  selected: Area | null;
}

function Box({ area, picture, className }: { area: Area; picture: DrawnPicture; className: string }) {
  return <div aria-hidden className={`pointer-events-none absolute ${className}`} style={placedOn(picture, area)} />;
}

/** The stage of the dialog: the picture, the boxes, and drawing or resizing a box with the pointer. */
export function SubjectPicture({
  sourceUrl,
  pinMs,
  picture,
  aspect,
  boxes,
  drawing,
  onBox,
  onStage,
  onScroll,
}: {
  sourceUrl: string;
  pinMs: number;
  picture: DrawnPicture;
  aspect: number;
  boxes: PictureBoxes;
  /** Whether boxes may be drawn now. */
  drawing: boolean;
  onBox: (area: Area) => void;
  onStage: (size: { width: number; height: number }) => void;
  onScroll: (by: Point) => void;
}) {
  const stage = useRef<HTMLDivElement>(null);
  const video = useRef<HTMLVideoElement>(null);
  const [gesture, setGesture] = useState<Gesture | null>(null);

  useEffect(() => {
    const element = stage.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) =>
      onStage({ width: entry.contentRect.width, height: entry.contentRect.height }),
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [onStage]);

  useEffect(() => {
    const element = video.current;
    if (!element) return;
    const seek = () => {
      element.currentTime = pinMs / 1000;
    };
    if (element.readyState >= 1) seek();
    element.addEventListener("loadedmetadata", seek);
    return () => element.removeEventListener("loadedmetadata", seek);
  }, [pinMs]);

  const pointOf = (event: { clientX: number; clientY: number }) => {
    const bounds = stage.current!.getBoundingClientRect();
    return pointOn(picture, event.clientX - bounds.left, event.clientY - bounds.top);
  };

  const press = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!drawing || event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const at = pointOf(event);
    setGesture({ kind: "draw", press: at, at, client: { x: event.clientX, y: event.clientY } });
  };
  const move = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (gesture) setGesture({ ...gesture, at: pointOf(event), ...(gesture.kind === "resize" ? { moved: true } : {}) });
  };
  const release = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!gesture) return;
    setGesture(null);
    const at = pointOf(event);
    if (gesture.kind === "draw") {
      const movedPx = { dx: event.clientX - gesture.client.x, dy: event.clientY - gesture.client.y };
      onBox(boxFromGesture({ press: gesture.press, release: at, movedPx }, aspect, boxes.found));
    } else if (gesture.moved) {
      onBox(draggedBox(gesture.fixed, at));
    }
  };

  const shown = gesture ? draggedBox(gesture.kind === "draw" ? gesture.press : gesture.fixed, gesture.at) : boxes.selected;
  const selected = boxes.selected;

  return (
    <div
      ref={stage}
      data-slot="subject-picture"
      aria-label="The recording at the pin"
      className="relative aspect-video w-full touch-none overflow-hidden rounded-md bg-black select-none"
      style={{ cursor: drawing ? "crosshair" : "default" }}
      onPointerDown={press}
      onPointerMove={move}
      onPointerUp={release}
      onPointerCancel={() => setGesture(null)}
      onWheel={(event) => onScroll({ x: event.deltaX / picture.width, y: event.deltaY / picture.height })}
    >
      <video ref={video} src={sourceUrl} muted preload="auto" playsInline className="absolute max-w-none" style={picture} />
      {boxes.found.map((area, index) => (
        <Box key={`found-${index}`} area={area} picture={picture} className="border border-dashed border-white/80" />
      ))}
      {boxes.tracked && <Box area={boxes.tracked} picture={picture} className="border-2 border-dashed border-warning" />}
      {boxes.others.map((area, index) => (
        <Box key={`other-${index}`} area={area} picture={picture} className="border border-white/40" />
      ))}
      {shown && <Box area={shown} picture={picture} className="border-2 border-primary" />}
      {selected &&
        !gesture &&
        drawing &&
        CORNERS.map(([name, cx, cy]) => {
          const place = placedOn(picture, selected);
          return (
            <div
              key={name}
              role="presentation"
              aria-label={`Resize from the ${name} corner`}
              className="absolute size-3 -translate-1/2 cursor-nwse-resize rounded-sm border border-primary bg-background"
              style={{ left: place.left + cx * place.width, top: place.top + cy * place.height }}
              onPointerDown={(event) => {
                if (event.button !== 0) return;
                event.stopPropagation();
                stage.current?.setPointerCapture?.(event.pointerId);
                const fixed = { x: selected.x + (1 - cx) * selected.width, y: selected.y + (1 - cy) * selected.height };
                setGesture({
                  kind: "resize",
                  fixed,
                  at: { x: selected.x + cx * selected.width, y: selected.y + cy * selected.height },
                  moved: false,
                });
              }}
            />
          );
        })}
    </div>
  );
}
