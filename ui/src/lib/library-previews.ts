// What the engine made of a library entry at import: a thumbnail sheet for its card.
import { useEffect, useState } from "react";
import { libraryMediaThumbnail } from "@/lib/bridge/commands";
import { toAssetUrl } from "@/lib/bridge/ipc";
import type { JsonObject } from "@/lib/bridge/types";

export const UNPLAYABLE_TEXT =
  "This file could not be opened. It may be unavailable or in a format this app cannot preview.";

/** A grid of small frames over the entry's length, in one picture. */
export interface SheetLayout {
  columns: number;
  rows: number;
}

const whole = (value: unknown) => (typeof value === "number" && Number.isInteger(value) && value > 0 ? value : null);

/** The entry's sheet when it has one with a usable layout. */
export function entrySheet(entry: JsonObject): SheetLayout | null {
  const columns = whole(entry.thumbnail_columns);
  const rows = whole(entry.thumbnail_rows);
  return typeof entry.thumbnails_path === "string" && columns && rows ? { columns, rows } : null;
}


/** The frame from the middle of the sheet, as the place of its tile: column and row, counted from 0. */
export function middleTile({ columns, rows }: SheetLayout): { column: number; row: number } {
  const index = Math.floor((columns * rows) / 2);
  return { column: index % columns, row: Math.floor(index / columns) };
}

/** The sheet's address, asked of the program for an entry that has one; null until then and after any failure. */
export function useLibraryThumbnail(id: string, sheet: SheetLayout | null): string | null {
  const [found, setFound] = useState<{ id: string; url: string | null } | null>(null);
  const wanted = sheet !== null;
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    libraryMediaThumbnail(id).then(
      (path) => live && setFound({ id, url: path ? toAssetUrl(path) : null }),
      () => live && setFound({ id, url: null }),
    );
    return () => {
      live = false;
    };
  }, [id, wanted]);
  return found?.id === id ? found.url : null;
}
