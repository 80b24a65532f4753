// The overlays on the stage, and placing them: pressing one selects it, a drag
// moves it, a corner handle resizes it, each snapping to the frame's lines and
// the other overlays' edges; release stores the place as one edit, Escape
// leaves it where it was. A double click on a picture starts cropping it.
import { type PointerEvent, useEffect, useState } from "react";
import { useEditor, useSnapshot } from "../frame/EditorContext";
import type { Area, Overlay, OverlayCrop } from "../model/document";
import { overlayTrack } from "../model/sequence";
import { heldNow } from "../panels/held-now";
import { CropFrame } from "./CropFrame";
import { MediaOverlay } from "./MediaOverlay";
import type { PreviewMixer } from "./mixer";
import {
  type FrameShape,
  moveArea,
  overlayArea,
  type Placement,
  resizeArea,
  roundArea,
  snapLines,
  type SnapLines,
  snapsNow,
} from "./overlay-placement";
import { overlaysShown } from "./overlays-shown";
import { TextOverlay } from "./TextOverlay";

const CORNERS = ["top_left", "top_right", "bottom_left", "bottom_right"] as const;
const percent = (fraction: number) => `${fraction * 100}%`;
const sameArea = (a: Area, b: Area) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

interface Drag {
  id: string;
  /** "move", or the corner being dragged. */
  handle: string;
  pressX: number;
  pressY: number;
  start: Area;
  lines: SnapLines;
  placement: Placement;
}

export interface OverlayLayerProps {
  t: number;
  width: number;
  height: number;
  /** The picture moves: footage overlays play along. */
  moving: boolean;
  mixer: PreviewMixer | null;
}

export function OverlayLayer({ t, width, height, moving, mixer }: OverlayLayerProps) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { view, selection, snapping, reframing, cropping, pictures } = snapshot;
  const [drag, setDrag] = useState<Drag | null>(null);
  const [cropDraft, setCropDraft] = useState<OverlayCrop | null>(null);
  const frame: FrameShape = { width: view.frame.width, height: view.frame.height, safeZones: view.frame.safeZones };
  const shown = overlaysShown(view.overlays, t);

  useEffect(() => {
    if (!drag) return;
    const cancel = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // The drag owns Escape until it ends.
      event.stopPropagation();
      setDrag(null);
    };
    window.addEventListener("keydown", cancel, true);
    return () => window.removeEventListener("keydown", cancel, true);
  }, [drag]);

  const placeable = (overlay: Overlay) =>
    overlay.framing === null &&
    !reframing &&
    cropping === null &&
    heldNow(snapshot) === null &&
    !snapshot.locked.includes(overlayTrack(overlay));
  const drawn = (overlay: Overlay): Overlay => {
    if (drag?.id === overlay.id) return { ...overlay, placement: "rect", area: drag.placement.area };
    return cropDraft && overlay.id === cropping ? { ...overlay, crop: cropDraft } : overlay;
  };

  const press = (event: PointerEvent<HTMLElement>, overlay: Overlay, handle: string) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture(event.pointerId);
    store.select({ kind: "overlay", id: overlay.id });
    const start = overlayArea(overlay, frame);
    const others = shown.filter((each) => !each.hidden && each.overlay.id !== overlay.id);
    const lines = snapLines(
      frame.safeZones,
      others.map((each) => overlayArea(each.overlay, frame)),
    );
    setDrag({
      id: overlay.id,
      handle,
      pressX: event.clientX,
      pressY: event.clientY,
      start,
      lines,
      placement: { area: start, guides: { x: null, y: null } },
    });
  };
  const dragTo = (from: Drag, event: PointerEvent): Drag => {
    const dx = (event.clientX - from.pressX) / width;
    const dy = (event.clientY - from.pressY) / height;
    const lines = snapsNow(snapping, event.altKey) ? from.lines : null;
    const placement =
      from.handle === "move" ? moveArea(from.start, dx, dy, lines) : resizeArea(from.start, from.handle, dx, dy, lines);
    return { ...from, placement };
  };
  const release = (event: PointerEvent) => {
    if (!drag) return;
    const area = roundArea(dragTo(drag, event).placement.area);
    setDrag(null);
    if (sameArea(area, roundArea(drag.start))) return;
    const overlays = view.overlays.map((overlay) =>
      overlay.id === drag.id ? { ...overlay, placement: "rect", area } : overlay,
    );
    store.run({ kind: "overlays", overlays, describing: "moving an overlay" });
  };
  const handlers = (overlay: Overlay, handle: string) => ({
    onPointerDown: (event: PointerEvent<HTMLElement>) => press(event, overlay, handle),
    onPointerMove: (event: PointerEvent) => drag && setDrag(dragTo(drag, event)),
    onPointerUp: release,
    onPointerCancel: () => setDrag(null),
  });

  const selected = selection.kind === "overlay" ? selection.id : null;
  const cropped = view.overlays.find((overlay) => overlay.id === cropping && overlay.kind !== "text");
  return (
    <div data-slot="overlay-layer" className="absolute inset-0">
      {shown.map(({ overlay: stored, hidden }) => {
        const overlay = drawn(stored);
        if (overlay.kind === "text") {
          return hidden ? null : <TextOverlay key={overlay.id} overlay={overlay} t={t} frame={frame} drawnHeight={height} />;
        }
        return (
          <MediaOverlay
            key={overlay.id}
            overlay={overlay}
            t={t}
            frame={frame}
            width={width}
            height={height}
            hidden={hidden}
            moving={moving}
            picture={pictures[overlay.id]}
            onPicture={(size) => store.notePicture(overlay.id, size)}
            mixer={mixer}
          />
        );
      })}
      {shown.map(({ overlay: stored, hidden }) => {
        if (hidden || !placeable(stored)) return null;
        const overlay = drawn(stored);
        const area = overlayArea(overlay, frame);
        const isSelected = overlay.id === selected;
        return (
          <div
            key={overlay.id}
            data-slot="overlay-handle"
            data-target-kind="overlay"
            data-target-id={overlay.id}
            className={`absolute cursor-move touch-none ${isSelected ? "outline outline-2 outline-sky-400" : ""}`}
            style={{ left: percent(area.x), top: percent(area.y), width: percent(area.width), height: percent(area.height) }}
            onDoubleClick={(event) => {
              event.stopPropagation();
              if (overlay.kind !== "text" && overlay.url) store.setCropping(overlay.id);
            }}
            {...handlers(stored, "move")}
          >
            {isSelected &&
              CORNERS.map((corner) => (
                <button
                  key={corner}
                  type="button"
                  aria-label={`Resize ${corner.replace("_", " ")}`}
                  className={`absolute size-3 touch-none rounded-sm border border-sky-500 bg-white ${
                    corner.startsWith("top") ? "-top-1.5" : "-bottom-1.5"
                  } ${corner.endsWith("left") ? "-left-1.5" : "-right-1.5"} ${
                    corner === "top_left" || corner === "bottom_right" ? "cursor-nwse-resize" : "cursor-nesw-resize"
                  }`}
                  {...handlers(stored, corner)}
                />
              ))}
          </div>
        );
      })}
      {drag?.placement.guides.x != null && (
        <div data-slot="overlay-guide" aria-hidden className="absolute inset-y-0 w-px bg-sky-400" style={{ left: percent(drag.placement.guides.x) }} />
      )}
      {drag?.placement.guides.y != null && (
        <div data-slot="overlay-guide" aria-hidden className="absolute inset-x-0 h-px bg-sky-400" style={{ top: percent(drag.placement.guides.y) }} />
      )}
      {cropped && (
        <CropFrame
          overlay={cropped}
          frame={frame}
          width={width}
          height={height}
          picture={pictures[cropped.id]}
          onDraft={setCropDraft}
        />
      )}
    </div>
  );
}
