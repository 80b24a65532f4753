// A library entry's picture from its thumbnail sheet, and a player that turns
// to the entry's proxy when the page cannot play the file itself.
import { type ComponentProps, useState } from "react";
import { middleTile, type SheetLayout } from "@/lib/library-previews";

/** The sheet's middle frame, in its own proportions, filling the width of its box. */
export function SheetFrame({ url, sheet }: { url: string; sheet: SheetLayout }) {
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
            if (naturalWidth > 0 && naturalHeight > 0)
              setAspect(naturalWidth / sheet.columns / (naturalHeight / sheet.rows));
          }}
        />
      </span>
    </span>
  );
}

type VideoProps = Omit<ComponentProps<"video">, "src" | "onError"> & {
  src: string;
  proxy: string | null;
  onUnplayable: () => void;
};

/** Plays `src`; when the page cannot, plays the proxy; when neither plays, says so through `onUnplayable`. */
export function PlayableVideo({ src, proxy, onUnplayable, ...props }: VideoProps) {
  const [fallen, setFallen] = useState<string | null>(null);
  const onProxy = fallen === src && proxy !== null;
  return (
    <video
      {...props}
      src={onProxy ? proxy : src}
      onError={() => (proxy && !onProxy ? setFallen(src) : onUnplayable())}
    />
  );
}
