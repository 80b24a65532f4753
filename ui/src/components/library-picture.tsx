// A library entry's picture from its thumbnail sheet, and a player that asks
// for a copy it can play when the page cannot play the file itself.
import { type ComponentProps, type ReactNode, useState } from "react";
import { middleTile, type SheetLayout, useLibraryThumbnail } from "@/lib/library-previews";
import { takePlayerKey } from "@/lib/player-keys";

/** The sheet's middle frame, in its own proportions, filling the width of its box. */
export function SheetFrame({ url, sheet, onError }: { url: string; sheet: SheetLayout; onError?: () => void }) {
  const [aspect, setAspect] = useState(16 / 9);
  const { column, row } = middleTile(sheet);
  return (
    <span className="absolute inset-0 flex items-center justify-center overflow-hidden">
      <span className="relative block w-full overflow-hidden" style={{ aspectRatio: aspect }}>
        <img
          src={url}
          alt=""
          className="absolute max-w-none"
          style={{
            width: `${sheet.columns * 100}%`,
            height: `${sheet.rows * 100}%`,
            left: `${-column * 100}%`,
            top: `${-row * 100}%`,
          }}
          onLoad={(event) => {
            const { naturalWidth, naturalHeight } = event.currentTarget;
            if (naturalWidth > 0 && naturalHeight > 0) setAspect(naturalWidth / sheet.columns / (naturalHeight / sheet.rows));
          }}
          onError={onError}
        />
      </span>
    </span>
  );
}

interface ThumbnailProps {
  sheet: SheetLayout | null;
  fallback: ReactNode;
}

/** The frame of the sheet at `url`; `fallback` without one, and when the picture does not load. */
export function SheetThumbnail({ url, sheet, fallback }: ThumbnailProps & { url: string | null }) {
  const [broken, setBroken] = useState<string | null>(null);
  return url && sheet && broken !== url ? <SheetFrame url={url} sheet={sheet} onError={() => setBroken(url)} /> : fallback;
}

/** The entry's sheet frame once the program gives its address; `fallback` until then and for an entry without one. */
export function LibraryThumbnail({ id, ...props }: ThumbnailProps & { id: string }) {
  return <SheetThumbnail url={useLibraryThumbnail(id, props.sheet)} {...props} />;
}

type VideoProps = Omit<ComponentProps<"video">, "src" | "onError"> & {
  src: string;
  /** Asks for a copy the page can play, once it cannot play `src`; null where there is none to ask for. */
  fallback: (() => Promise<string>) | null;
  onUnplayable: () => void;
};

export const MAKING_PLAYABLE_TEXT = "Making a version of this video that plays here…";

/** Plays `src`; when the page cannot, plays the copy `fallback` gives; when neither plays, says so through `onUnplayable`. */
export function PlayableVideo({ src, fallback, onUnplayable, ...props }: VideoProps) {
  // The copy asked for `src`: its address once made, null while it is being made.
  const [copy, setCopy] = useState<{ of: string; url: string | null } | null>(null);
  const onCopy = copy?.of === src;
  if (onCopy && copy.url === null) return <p className="text-sm text-muted-foreground">{MAKING_PLAYABLE_TEXT}</p>;
  const failed = () => {
    if (onCopy || !fallback) return onUnplayable();
    setCopy({ of: src, url: null });
    fallback().then(
      (url) => setCopy({ of: src, url }),
      () => onUnplayable(),
    );
  };
  return (
    <video
      onKeyDownCapture={props.controls ? takePlayerKey : undefined}
      {...props}
      src={onCopy && copy.url ? copy.url : src}
      onError={failed}
    />
  );
}
