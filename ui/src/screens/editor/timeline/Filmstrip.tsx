import { useEffect, useSyncExternalStore } from "react";
import type { SequenceEntry } from "../model/document-frame";
import { useEditor } from "../kit/EditorContext";
import { grabberOf } from "./frame-grabber";
import { useLanes } from "./TrackRow";
import { Waveform } from "./Waveform";
import {
  filmstripTiles,
  grabStepMs,
  mediaEntryOf,
  pieceLevels,
  sheetCell,
  TILE_HEIGHT_PX,
  TILE_PX,
  waveformBars,
} from "../model/timeline-view";
import { itemWidthPx, msToPx } from "../model/timeline-zoom";

const WAVE_PX = 14;

/** Frames taken from a video, drawn as they arrive. */
function GrabbedTiles({ address, tiles }: { address: string; tiles: { leftPx: number; atMs: number }[] }) {
  const grabber = grabberOf(address);
  useSyncExternalStore(
    (changed) => grabber.subscribe(changed),
    () => tiles.map((tile) => grabber.frame(tile.atMs) ?? "").join("|"),
  );
  const key = tiles.map((tile) => tile.atMs).join(",");
  useEffect(() => {
    grabber.want(tiles.map((tile) => tile.atMs));
    // `key` stands for the tiles' times.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [grabber, key]);
  return tiles.map((tile) => {
    const frame = grabber.frame(tile.atMs);
    return frame ? (
      <img
        key={tile.leftPx}
        alt=""
        src={frame}
        className="absolute top-0 object-cover"
        style={{ left: tile.leftPx, width: TILE_PX, height: TILE_HEIGHT_PX }}
      />
    ) : null;
  });
}

/** A piece's pictures across its width, and its sound under them. */
export function Filmstrip({ piece }: { piece: SequenceEntry }) {
  const { platform } = useEditor();
  const { level, snapshot, shownMs } = useLanes();
  const { view } = snapshot;
  const widthPx = itemWidthPx({ start: piece.timelineStartMs, end: piece.timelineEndMs }, level);
  const all = filmstripTiles(widthPx, piece.sourceStartMs, piece.sourceEndMs);
  const firstShown = msToPx(shownMs.start - piece.timelineStartMs, level);
  const lastShown = msToPx(shownMs.end - piece.timelineStartMs, level);
  const tiles = all.filter((tile) => tile.leftPx + TILE_PX >= firstShown && tile.leftPx <= lastShown);
  const entry = mediaEntryOf(view, piece.media);
  const sheet =
    entry?.thumbnailsUrl && entry.thumbnailColumns && entry.thumbnailRows && entry.durationMs
      ? { url: entry.thumbnailsUrl, columns: entry.thumbnailColumns, rows: entry.thumbnailRows, durationMs: entry.durationMs }
      : null;
  const video = piece.media === null ? platform.sourceUrl() : (entry?.proxyUrl ?? entry?.url ?? null);
  const step = grabStepMs(piece.sourceEndMs - piece.sourceStartMs, all.length);
  const levels = pieceLevels(view, piece, level);
  const bars = levels ? waveformBars(levels.heights, levels.windowMs, levels.stretch, shownMs) : [];
  return (
    <div aria-hidden className="pointer-events-none absolute inset-0">
      {sheet
        ? tiles.map((tile) => {
            const cell = sheetCell(tile.atMs, sheet);
            return (
              <div
                key={tile.leftPx}
                className="absolute top-0"
                style={{
                  left: tile.leftPx,
                  width: TILE_PX,
                  height: TILE_HEIGHT_PX,
                  backgroundImage: `url("${sheet.url}")`,
                  backgroundSize: `${sheet.columns * TILE_PX}px ${sheet.rows * TILE_HEIGHT_PX}px`,
                  backgroundPosition: `${-cell.column * TILE_PX}px ${-cell.row * TILE_HEIGHT_PX}px`,
                }}
              />
            );
          })
        : video && (
            <GrabbedTiles
              address={video}
              tiles={tiles.map((tile) => ({ leftPx: tile.leftPx, atMs: Math.round(tile.atMs / step) * step }))}
            />
          )}
      <div className="absolute right-0 bottom-0 left-0 bg-black/30" style={{ height: WAVE_PX }}>
        <Waveform
          bars={bars}
          level={level}
          originMs={piece.timelineStartMs}
          heightPx={WAVE_PX}
          reach={0.48}
          className={piece.audio.kind === "muted" ? "fill-white/30" : "fill-white/80"}
        />
      </div>
    </div>
  );
}
