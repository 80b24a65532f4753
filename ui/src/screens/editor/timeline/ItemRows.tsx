// The overlay rows (B-roll, Images, Text) and the sound rows (Voiceover, Music, Effects): items moved and trimmed by
// their grips, and for sounds their fades and volume points.
import type { PointerEvent as ReactPointerEvent, ReactNode } from "react";
import { cn } from "@/lib/utils";
import { useCommands } from "../kit/commands-context";
import type { TrackName } from "../model/tracks";
import type { ClipDocument } from "../model/document";
import type { Overlay, SoundLayer } from "../model/document-layers";
import { layerTrack, overlayTrack } from "../model/sequence";
import { dragLayerFade, layerOutputTime } from "../model/audio-model";
import { useEditor } from "../kit/EditorContext";
import { EdgeGrips, pressOf, TrackRow, useDraggable, useLanes } from "./TrackRow";
import type { ActiveDrag } from "../kit/use-grip-drag";
import { rowHeightPx } from "../model/timeline-view";
import {
  bedBeats,
  dragDescribing,
  dragTimedItem,
  dragVolumePoint,
  FADE_DESCRIBING,
  type Grip,
  type TimedItemKind,
  VOLUME_DESCRIBING,
  volumePointLabel,
} from "../model/timeline-drag";
import { itemWidthPx, msToPx } from "../model/timeline-zoom";

const OVERLAY_KINDS: Readonly<Record<string, TimedItemKind>> = { video: "broll", image: "image", text: "text" };
const LAYER_KINDS: Readonly<Record<string, TimedItemKind>> = { voiceover: "voiceover", music: "music", effect: "effect" };

/** How far an item may be dragged: the clip, and the file it plays when it plays one. */
function itemLimits(view: ClipDocument, item: Overlay | SoundLayer, clipLengthMs: number) {
  const fileLengthMs = (item.path !== null && view.media.find((entry) => entry.path === item.path)?.durationMs) || null;
  return { frameRate: view.source.frameRate, clipLengthMs, readsFile: readsFile(item), fileLengthMs };
}

type Limits = Parameters<typeof dragTimedItem>[3];

/** The handle of this item that the present drag holds, or null. */
const heldOn = (drag: ActiveDrag | null, id: string) =>
  drag && "id" in drag.handle && drag.handle.id === id ? drag.handle : null;

/** An overlay as the present drag shows it. */
function shownOverlay(overlay: Overlay, drag: ActiveDrag | null, limits: Limits): Overlay {
  const handle = heldOn(drag, overlay.id);
  return drag && handle?.kind === "item" ? dragTimedItem(overlay, handle.grip, drag.byMs, limits) : overlay;
}

/** A sound layer as the present drag shows it: moved, trimmed, faded or with a volume point moved. */
function shownLayer(layer: SoundLayer, drag: ActiveDrag | null, limits: Limits): SoundLayer {
  const handle = heldOn(drag, layer.id);
  if (!drag || !handle) return layer;
  if (handle.kind === "item") return dragTimedItem(layer, handle.grip, drag.byMs, limits);
  if (handle.kind === "fade") return dragLayerFade(layer, handle.edge, drag.byMs);
  if (handle.kind === "volume") return withPointMoved(layer, handle.index, drag.upPx, rowHeightPx(layerTrack(layer), false));
  return layer;
}

function withPointMoved(layer: SoundLayer, index: number, upPx: number, rowPx: number): SoundLayer {
  const envelope = layer.envelope.map((point, i) =>
    i === index ? { ...point, gainDb: dragVolumePoint(point.gainDb, upPx, rowPx) } : point,
  );
  return { ...layer, envelope };
}

/** Whether an item of this kind plays a file from `fromMs`. */
const readsFile = (item: Overlay | SoundLayer) => !("placement" in item) || item.kind === "video";

function useItemPress(track: TrackName) {
  const lanes = useLanes();
  const { apple } = useCommands();
  const draggable = useDraggable(track);

  /** A press on an item or one of its handles: the selection rules, then a drag that commits `change`. */
  const press = (
    event: ReactPointerEvent,
    item: Overlay | SoundLayer,
    handle: ActiveDrag["handle"],
    edges: readonly number[],
    commit: (moved: Overlay | SoundLayer) => void,
  ) => {
    const shown = (drag: ActiveDrag, limits: Limits) =>
      "placement" in item ? shownOverlay(item, drag, limits) : shownLayer(item, drag, limits);
    event.stopPropagation();
    if (!lanes.pressItem(item.id, pressOf(event, apple)) || !draggable) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const limits = itemLimits(lanes.snapshot.view, item, lanes.lengthMs);
    lanes.drag.start(event, {
      handle,
      edges,
      dragged: { kind: "placement" in item ? "overlay" : "layer", id: item.id },
      release: ({ byMs, upPx }) => {
        const moved = shown({ handle, byMs, upPx, guideMs: null }, limits);
        if (moved !== item) commit(moved);
      },
    });
  };
  return { press, draggable, lanes };
}

const GRIPS = { start: "Trim the start", end: "Trim the end" } as const;

/** One overlay or layer: its box, a grip at either end, and whatever the row draws inside. */
function ItemBox({
  item,
  shown,
  track,
  name,
  kind,
  commit,
  children,
}: {
  item: Overlay | SoundLayer;
  shown: Overlay | SoundLayer;
  track: TrackName;
  name: string;
  kind: TimedItemKind;
  commit: (moved: Overlay | SoundLayer, describing: string) => void;
  children?: ReactNode;
}) {
  const { press, draggable, lanes } = useItemPress(track);
  const { level } = lanes;
  const grab = (event: ReactPointerEvent, grip: Grip) => {
    const edges = grip === "whole" ? [item.range.start, item.range.end] : [grip === "start" ? item.range.start : item.range.end];
    press(event, item, { kind: "item", id: item.id, grip }, edges, (moved) => commit(moved, dragDescribing(kind, grip)));
  };
  const selected = lanes.isSelected(item.id);
  if (!lanes.drawn(shown.range)) return null;
  return (
    <div
      role="listitem"
      aria-label={name}
      title={name}
      data-target-kind={"placement" in item ? "overlay" : "layer"}
      data-target-id={item.id}
      data-selected={selected || undefined}
      className={cn(
        // Opaque and dark enough for the white name on them in either appearance.
        "absolute top-0.5 bottom-0.5 overflow-hidden rounded-sm border text-[10px] leading-none",
        track === "text" && "border-violet-800 bg-violet-700",
        (track === "broll" || track === "overlay") && "border-emerald-800 bg-emerald-700",
        (track === "voiceover" || track === "music" || track === "sfx") && "border-orange-800 bg-orange-700",
        draggable && "cursor-grab",
        selected && "ring-2 ring-amber-400",
      )}
      style={{ left: msToPx(shown.range.start, level), width: itemWidthPx(shown.range, level) }}
      onPointerDown={(event) => grab(event, "whole")}
    >
      {children}
      <span className="pointer-events-none absolute top-0.5 left-2 truncate whitespace-pre text-white select-none">{name}</span>
      <EdgeGrips labels={GRIPS} onGrab={grab} />
    </div>
  );
}

const overlayName = (overlay: Overlay) =>
  overlay.kind === "text" ? (overlay.text ?? "") : (overlay.path?.split("/").pop() ?? overlay.kind);

/** B-roll, Images and Text, each a row when it has items. */
export function OverlayRows({ tracks }: { tracks: readonly TrackName[] }) {
  const { store } = useEditor();
  const { snapshot, drag, lengthMs } = useLanes();
  const { view } = snapshot;
  const commit = (moved: Overlay | SoundLayer, describing: string) =>
    store.run({
      kind: "overlays",
      overlays: view.overlays.map((overlay) => (overlay.id === moved.id ? (moved as Overlay) : overlay)),
      describing,
    });
  return (["broll", "overlay", "text"] as const)
    .filter((track) => tracks.includes(track))
    .map((track) => (
      <TrackRow key={track} track={track}>
        {view.overlays
          .filter((overlay) => overlayTrack(overlay) === track)
          .map((overlay) => {
            return (
              <ItemBox
                key={overlay.id}
                item={overlay}
                shown={shownOverlay(overlay, drag.drag, itemLimits(view, overlay, lengthMs))}
                track={track}
                name={overlayName(overlay)}
                kind={OVERLAY_KINDS[overlay.kind] ?? "image"}
                commit={commit}
              />
            );
          })}
      </TrackRow>
    ));
}

/** A layer's fades as shaded triangles with their handles, and its volume line with a handle per point. */
function LayerShape({
  layer,
  shown,
  commit,
}: {
  layer: SoundLayer;
  shown: SoundLayer;
  commit: (moved: SoundLayer, describing: string) => void;
}) {
  const { press, lanes } = useItemPress(layerTrack(layer));
  const { level } = lanes;
  const track = layerTrack(layer);
  const widthPx = itemWidthPx(shown.range, level);
  const heightPx = rowHeightPx(track, false);
  const fadeIn = msToPx(shown.fadeInMs, level);
  const fadeOut = msToPx(shown.fadeOutMs, level);
  const points = shown.envelope.map((point) => {
    const at = layerOutputTime(shown, point.atMs) ?? (point.atMs < shown.fromMs ? shown.range.start : shown.range.end);
    // 0 dB sits at half height; the row spans 36 dB.
    return { x: msToPx(at - shown.range.start, level), y: heightPx / 2 - (point.gainDb / 36) * heightPx, gainDb: point.gainDb };
  });
  return (
    <>
      <svg aria-hidden className="pointer-events-none absolute inset-0" width={widthPx} height={heightPx}>
        {fadeIn > 0 && <polygon points={`0,0 ${fadeIn},0 0,${heightPx}`} className="fill-black/35" />}
        {fadeOut > 0 && (
          <polygon points={`${widthPx},0 ${widthPx - fadeOut},0 ${widthPx},${heightPx}`} className="fill-black/35" />
        )}
        {points.length > 0 && (
          <polyline
            points={[{ x: 0, y: points[0].y }, ...points, { x: widthPx, y: points.at(-1)!.y }]
              .map((p) => `${p.x},${p.y}`)
              .join(" ")}
            className="fill-none stroke-yellow-200"
          />
        )}
      </svg>
      {(["in", "out"] as const).map((edge) => (
        <div
          key={edge}
          role="separator"
          aria-label={edge === "in" ? "Fade in" : "Fade out"}
          title={edge === "in" ? "Fade in" : "Fade out"}
          className="absolute top-0 z-10 size-2 -translate-x-1/2 cursor-ew-resize rounded-full bg-white/80"
          style={{ left: edge === "in" ? fadeIn : widthPx - fadeOut }}
          onPointerDown={(event) =>
            press(event, layer, { kind: "fade", id: layer.id, edge }, [], (moved) => commit(moved as SoundLayer, FADE_DESCRIBING))
          }
        />
      ))}
      {points.map((point, index) => (
        <div
          key={index}
          role="slider"
          aria-label={volumePointLabel(index, point.gainDb)}
          aria-valuenow={point.gainDb}
          title={volumePointLabel(index, point.gainDb)}
          className="absolute z-10 size-2 -translate-1/2 cursor-ns-resize rounded-full bg-yellow-200"
          style={{ left: point.x, top: point.y }}
          onPointerDown={(event) =>
            press(event, layer, { kind: "volume", id: layer.id, index }, [], (moved) =>
              commit(moved as SoundLayer, VOLUME_DESCRIBING),
            )
          }
        />
      ))}
    </>
  );
}

/** The music bed's beats over the clip, and a music layer's own. */
function Beats({ times, level }: { times: readonly number[]; level: number }) {
  return times.map((ms, i) => (
    <div
      key={i}
      aria-hidden
      className="pointer-events-none absolute top-0 bottom-0 w-px bg-white/40"
      style={{ left: msToPx(ms, level) }}
    />
  ));
}

/** Voiceover, Music and Effects, each a row when it has sounds; Music carries the bed across the clip. */
export function SoundRows({ tracks }: { tracks: readonly TrackName[] }) {
  const { store } = useEditor();
  const { snapshot, drag, lengthMs, level } = useLanes();
  const { view } = snapshot;
  const commit = (moved: Overlay | SoundLayer, describing: string) =>
    store.run({
      kind: "audioLayers",
      layers: view.audio.layers.map((layer) => (layer.id === moved.id ? (moved as SoundLayer) : layer)),
      describing,
    });
  const music = view.audio.music;
  return (["voiceover", "music", "sfx"] as const)
    .filter((track) => tracks.includes(track))
    .map((track) => (
      <TrackRow key={track} track={track}>
        {track === "music" && music && (
          <div
            role="listitem"
            aria-label="Music bed"
            className="pointer-events-none absolute top-0.5 bottom-0.5 left-0 rounded-sm border border-orange-800/60 bg-orange-800/25"
            style={{ width: msToPx(lengthMs, level) }}
          >
            <Beats times={bedBeats(music, lengthMs)} level={level} />
          </div>
        )}
        {view.audio.layers
          .filter((layer) => layerTrack(layer) === track)
          .map((layer) => {
            const shown = shownLayer(layer, drag.drag, itemLimits(view, layer, lengthMs));
            return (
              <ItemBox
                key={layer.id}
                item={layer}
                shown={shown}
                track={track}
                name={layer.path.split("/").pop() ?? layer.kind}
                kind={LAYER_KINDS[layer.kind] ?? "effect"}
                commit={commit}
              >
                {layer.kind === "music" && (
                  <Beats
                    times={layer.beatsMs
                      .map((beat) => beat - shown.fromMs)
                      .filter((ms) => ms >= 0 && ms < shown.range.end - shown.range.start)}
                    level={level}
                  />
                )}
                <LayerShape layer={layer} shown={shown} commit={commit} />
              </ItemBox>
            );
          })}
      </TrackRow>
    ));
}
