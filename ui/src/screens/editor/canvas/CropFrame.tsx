// Cropping a picture or footage overlay on the stage: the stage dims around the
// overlay's box, a drag inside moves the picture, the wheel and the "Zoom"
// slider zoom it, "Reset" shows the whole picture and "Done" or a press outside ends.
import { type PointerEvent, useState } from "react";
import { Button } from "@/components/ui/button";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import type { Overlay, OverlayCrop } from "../model/document-layers";
import { RangeField } from "../kit/RangeField";
import type { PictureSize } from "../session/store-types";
import { type FrameShape, overlayArea } from "../model/overlay-placement";
import { draggedCrop, wheelZoom } from "../model/stage-window";

const WHOLE_PICTURE: OverlayCrop = { x: 0.5, y: 0.5, zoom: 1 };
const percent = (fraction: number) => `${fraction * 100}%`;

export interface CropFrameProps {
  overlay: Overlay;
  frame: FrameShape;
  width: number;
  height: number;
  picture: PictureSize | undefined;
  /** The crop drawn while the picture is dragged; null when the drag ends. */
  onDraft: (crop: OverlayCrop | null) => void;
}

export function CropFrame({ overlay, frame, width, height, picture, onDraft }: CropFrameProps) {
  const { store } = useEditor();
  const { view } = useSnapshot();
  const [press, setPress] = useState<{ x: number; y: number } | null>(null);
  const area = overlayArea(overlay, frame);
  const box = { width: area.width * width, height: area.height * height };
  // Zooms of one overlay made one after another are one step to undo.
  const zoomKey = `crop-zoom:${overlay.id}`;

  const saveCrop = (crop: OverlayCrop, coalesce?: string) =>
    store.run(
      {
        kind: "overlays",
        overlays: view.overlays.map((each) => (each.id === overlay.id ? { ...each, crop } : each)),
        describing: "cropping",
      },
      coalesce,
    );
  const moved = (event: PointerEvent) =>
    picture && press
      ? draggedCrop(overlay.crop, picture, box.width, box.height, event.clientX - press.x, event.clientY - press.y)
      : null;

  return (
    <div data-slot="crop" className="absolute inset-0 z-20">
      <div className="absolute inset-0" onPointerDown={() => store.setCropping(null)} />
      <div
        data-slot="crop-frame"
        aria-label="Crop frame"
        className="absolute cursor-grab touch-none border-2 border-white shadow-[0_0_0_9999px_rgba(0,0,0,0.55)]"
        style={{ left: percent(area.x), top: percent(area.y), width: percent(area.width), height: percent(area.height) }}
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          event.currentTarget.setPointerCapture(event.pointerId);
          setPress({ x: event.clientX, y: event.clientY });
        }}
        onPointerMove={(event) => {
          const crop = moved(event);
          if (crop) onDraft(crop);
        }}
        onPointerUp={(event) => {
          const crop = moved(event);
          setPress(null);
          onDraft(null);
          if (crop) saveCrop(crop);
        }}
        onPointerCancel={() => {
          setPress(null);
          onDraft(null);
        }}
        onWheel={(event) => saveCrop({ ...overlay.crop, zoom: wheelZoom(overlay.crop.zoom, event.deltaY) }, zoomKey)}
      />
      <div className="absolute inset-x-2 bottom-2 flex items-end gap-2 rounded bg-background/90 p-2 text-foreground">
        <div className="flex-1">
          <RangeField
            label="Zoom"
            value={overlay.crop.zoom}
            min={1}
            max={4}
            step={0.01}
            shown={`${overlay.crop.zoom.toFixed(2)}×`}
            onChange={(zoom) => saveCrop({ ...overlay.crop, zoom }, zoomKey)}
          />
        </div>
        <Button size="sm" variant="ghost" onClick={() => saveCrop(WHOLE_PICTURE)}>
          Reset
        </Button>
        <Button size="sm" onClick={() => store.setCropping(null)}>
          Done
        </Button>
      </div>
    </div>
  );
}
