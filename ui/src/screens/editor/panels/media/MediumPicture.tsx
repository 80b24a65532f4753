// A medium's picture in the Media panel's lists: a frame of its sheet, or its kind's icon.
import { FileAudioIcon, FileImageIcon, FileVideoIcon } from "lucide-react";
import { SheetThumbnail } from "@/components/library-picture";
import type { SheetLayout } from "@/lib/library-previews";
import type { MediaEntry } from "../../model/document";

const KIND_ICONS: Record<string, typeof FileVideoIcon> = { video: FileVideoIcon, image: FileImageIcon, audio: FileAudioIcon };

/** The medium's sheet layout, when it has a usable one. */
export function sheetOf(medium: Pick<MediaEntry, "thumbnailColumns" | "thumbnailRows"> | null): SheetLayout | null {
  const columns = medium?.thumbnailColumns;
  const rows = medium?.thumbnailRows;
  return columns && rows ? { columns, rows } : null;
}

/** The frame of the sheet at `url` where there is one, the icon of `kind` otherwise. */
export function MediumPicture({ kind, url, sheet }: { kind: string; url: string | null; sheet: SheetLayout | null }) {
  const Icon = KIND_ICONS[kind] ?? FileVideoIcon;
  return (
    <span className="relative flex h-9 w-16 shrink-0 items-center justify-center overflow-hidden rounded bg-muted">
      <SheetThumbnail url={url} sheet={sheet} fallback={<Icon aria-hidden="true" className="size-6 text-muted-foreground" />} />
    </span>
  );
}
