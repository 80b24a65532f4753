// The overlays on the stage, and placing them: pressing one selects it, a drag
// moves it, a corner handle resizes it, each snapping to the frame's lines and
// the other overlays' edges; release stores the place as one edit, Escape
// leaves it where it was. A double click on a picture starts cropping it.
// B-roll framed against the speaker shows the speaker's window over it; a
// picture-in-picture window moves and resizes the same way. A double click on
// a line of text retypes it where it stands.
import { Fragment, type PointerEvent, useEffect, useState } from "react";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import type { Area } from "../model/document";
import type { Overlay, OverlayCrop } from "../model/document-layers";
import { speakerArea } from "../model/overlay-rules";
import { overlayTrack } from "../model/sequence";
import { heldNow } from "../session/held-now";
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
} from "../model/overlay-placement";
import { overlaysShown } from "./overlays-shown";
import { SpeakerWindow, type StagePicture } from "./plan/SpeakerWindow";
import { retypedText } from "../model/text-overlay";
import { TextEditField } from "./TextEditField";
import { TextOverlay } from "./TextOverlay";

const CORNERS = ["top_left", "top_right", "bottom_left", "bottom_right"] as const;
const percent = (fraction: number) => `${fraction * 100}%`;
const sameArea = (a: Area, b: Area) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

interface Drag {
  id: string;
  /** The overlay's own box, or the speaker's window beside it. */
  part: "overlay" | "speaker";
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
  /** The stage's picture, which speaker windows show again; null while nothing is drawn. */
  picture?: StagePicture | null;
}

export function OverlayLayer({ t, width, height, moving, mixer, picture = null }: OverlayLayerProps) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { view, selection, snapping, reframing, cropping, pictures } = snapshot;
  const [drag, setDrag] = useState<Drag | null>(null);
  const [cropDraft, setCropDraft] = useState<OverlayCrop | null>(null);
  const [retyping, setRetyping] = useState<string | null>(null);
  const frame: FrameShape = { width: view.frame.width, height: view.frame.height, safeZones: view.frame.safeZones };
  // The line being retyped stays on the stage until its field ends, wherever the playhead goes meanwhile.
  const shown = overlaysShown(view.overlays, t, retyping);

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

  const editable = (overlay: Overlay) =>
    !reframing && cropping === null && heldNow(snapshot) === null && !snapshot.locked.includes(overlayTrack(overlay));
  const placeable = (overlay: Overlay) => overlay.framing === null && editable(overlay);
  /** The window a picture-in-picture b-roll gives the speaker, where it can be moved. */
  const speakerWindow = (overlay: Overlay) =>
    overlay.framing?.kind === "picture_in_picture" && editable(overlay) ? overlay.framing.speaker : null;
  const drawn = (overlay: Overlay): Overlay => {
    if (drag?.id === overlay.id && drag.part === "speaker") {
      return { ...overlay, framing: { kind: "picture_in_picture", speaker: drag.placement.area } };
    }
    if (drag?.id === overlay.id) return { ...overlay, placement: "rect", area: drag.placement.area };
    return cropDraft && overlay.id === cropping ? { ...overlay, crop: cropDraft } : overlay;
  };

  const press = (event: PointerEvent<HTMLElement>, overlay: Overlay, handle: string, part: Drag["part"]) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture(event.pointerId);
    // Pressing what is chosen already keeps the choice, so that the panels beside the stage,
    // which follow each new choice, stay put between the two presses of a double click.
    if (selection.kind !== "overlay" || selection.id !== overlay.id) store.select({ kind: "overlay", id: overlay.id });
    const start = part === "speaker" ? speakerArea(overlay)! : overlayArea(overlay, frame);
    const others = shown.filter((each) => !each.hidden && each.overlay.id !== overlay.id);
    const lines = snapLines(
      frame.safeZones,
      others.map((each) => overlayArea(each.overlay, frame)),
    );
    setDrag({
      id: overlay.id,
      part,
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
    // A press that did not move selects; it does not snap what it pressed onto a line nearby.
    const moved = event.clientX !== drag.pressX || event.clientY !== drag.pressY;
    if (!moved || sameArea(area, roundArea(drag.start))) return;
    const placed = (overlay: Overlay): Overlay =>
      drag.part === "speaker"
        ? { ...overlay, framing: { kind: "picture_in_picture", speaker: area } }
        : { ...overlay, placement: "rect", area };
    const overlays = view.overlays.map((overlay) => (overlay.id === drag.id ? placed(overlay) : overlay));
    store.run({ kind: "overlays", overlays, describing: "moving an overlay" });
  };
  const handlers = (overlay: Overlay, handle: string, part: Drag["part"] = "overlay") => ({
    onPointerDown: (event: PointerEvent<HTMLElement>) => press(event, overlay, handle, part),
    onPointerMove: (event: PointerEvent) => drag && setDrag(dragTo(drag, event)),
    onPointerUp: release,
    onPointerCancel: () => setDrag(null),
  });

  const beingRetyped = (overlay: Overlay) => overlay.id === retyping && editable(overlay);
  const retypingDone = (id: string, typed: string | null) => {
    setRetyping(null);
    const edit = typed === null ? null : retypedText(store.view().overlays, id, typed);
    if (edit) store.run(edit);
  };

  const selected = selection.kind === "overlay" ? selection.id : null;
  /** What is pressed to move an overlay's box, or its speaker window, with its corners once selected. */
  const handleBox = (overlay: Overlay, area: Area, part: Drag["part"]) => (
    <div
      key={`${overlay.id}-${part}`}
      data-slot={part === "speaker" ? "speaker-handle" : "overlay-handle"}
      data-target-kind="overlay"
      data-target-id={overlay.id}
      className={`absolute cursor-move touch-none ${overlay.id === selected ? "outline outline-2 outline-sky-400" : ""}`}
      style={{ left: percent(area.x), top: percent(area.y), width: percent(area.width), height: percent(area.height) }}
      onDoubleClick={(event) => {
        event.stopPropagation();
        if (part !== "overlay") return;
        if (overlay.kind === "text") setRetyping(overlay.id);
        else if (overlay.url) store.setCropping(overlay.id);
      }}
      {...handlers(overlay, "move", part)}
    >
      {overlay.id === selected &&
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
            {...handlers(overlay, corner, part)}
          />
        ))}
    </div>
  );
  const cropped = view.overlays.find((overlay) => overlay.id === cropping && overlay.kind !== "text");
  return (
    <div data-slot="overlay-layer" className="absolute inset-0">
      {shown.map(({ overlay: stored, hidden }) => {
        const overlay = drawn(stored);
        if (overlay.kind === "text") {
          return hidden ? null : (
            <TextOverlay key={overlay.id} overlay={overlay} t={t} frame={frame} drawnHeight={height}>
              {beingRetyped(stored) ? (
                <TextEditField text={overlay.text ?? ""} onDone={(typed) => retypingDone(overlay.id, typed)} />
              ) : undefined}
            </TextOverlay>
          );
        }
        const speaker = speakerArea(overlay);
        return (
          <Fragment key={overlay.id}>
            <MediaOverlay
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
            {speaker && picture && !hidden && <SpeakerWindow area={speaker} picture={picture} width={width} height={height} />}
          </Fragment>
        );
      })}
      {shown.flatMap(({ overlay: stored, hidden }) => {
        if (hidden) return [];
        const overlay = drawn(stored);
        const speaker = speakerWindow(overlay);
        return [
          placeable(stored) && !beingRetyped(stored) && handleBox(stored, overlayArea(overlay, frame), "overlay"),
          speaker && handleBox(stored, speaker, "speaker"),
        ];
      })}
      {drag?.placement.guides.x != null && (
        <div
          data-slot="overlay-guide"
          aria-hidden
          className="absolute inset-y-0 w-px bg-sky-400"
          style={{ left: percent(drag.placement.guides.x) }}
        />
      )}
      {drag?.placement.guides.y != null && (
        <div
          data-slot="overlay-guide"
          aria-hidden
          className="absolute inset-x-0 h-px bg-sky-400"
          style={{ top: percent(drag.placement.guides.y) }}
        />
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
