// A picture or footage overlay on the stage: its file cropped into its box, as
// far into its entrance or exit as the playhead is; a dashed box when the file
// is not here.
import { useEffect, useRef, useState } from "react";
import type { Overlay } from "../model/document-layers";
import type { PictureSize } from "../session/store-types";
import { motionAt } from "../model/motion";
import { keepsSound } from "./mix";
import type { PreviewMixer } from "./mixer";
import { type FrameShape, overlayArea } from "../model/overlay-placement";
import { keepPlayerAt } from "./player-sync";
import { cornerPictureBox, croppedPictureBox } from "../model/stage-window";

const percent = (fraction: number) => `${fraction * 100}%`;

export const overlayName = (overlay: Pick<Overlay, "kind">) => (overlay.kind === "video" ? "Footage" : "Image");

export interface MediaOverlayProps {
  overlay: Overlay;
  t: number;
  frame: FrameShape;
  /** The stage's size in px. */
  width: number;
  height: number;
  /** Loaded ahead but not drawn yet. */
  hidden: boolean;
  /** The picture moves: footage plays along. */
  moving: boolean;
  picture: PictureSize | undefined;
  onPicture: (size: PictureSize) => void;
  mixer: PreviewMixer | null;
}

export function MediaOverlay({ overlay, t, frame, width, height, hidden, moving, picture, onPicture, mixer }: MediaOverlayProps) {
  const videoRef = useRef<HTMLVideoElement>(null);
  const area = overlayArea(overlay, frame);
  const motion = motionAt(overlay.range, overlay.motion, t);
  const box = { width: area.width * width, height: area.height * height };
  const name = overlayName(overlay);
  const footage = overlay.kind === "video";
  // The address of a file that would not load; another address is tried afresh.
  const [failed, setFailed] = useState<string | null>(null);
  const missing = !overlay.url || failed === overlay.url;
  useEffect(() => {
    const video = videoRef.current;
    if (!video) return;
    const fileMs = overlay.fromMs + Math.max(0, t - overlay.range.start);
    keepPlayerAt(video, fileMs, moving && t >= overlay.range.start, null, mixer?.aheadOf(video) ?? 0);
  }, [overlay, t, moving, mixer]);
  useEffect(() => {
    const video = videoRef.current;
    if (!video || !mixer || !keepsSound(overlay)) return;
    return mixer.attach(overlay.id, video);
  }, [mixer, overlay]);

  const measured = picture && box.width > 0 && box.height > 0 ? picture : null;
  // A corner picture shows whole in its square, against the corner; a boxed one fills its box.
  const inCorner =
    measured && overlay.placement === "corner"
      ? cornerPictureBox(measured, overlay.crop, box.width, box.height, overlay.corner)
      : null;
  const shown = inCorner?.picture ?? (measured && croppedPictureBox(measured, overlay.crop, box.width, box.height));
  const pictureStyle = { ...(shown ?? { left: 0, top: 0, width: "100%", height: "100%" }), position: "absolute" as const };
  const windowStyle = inCorner
    ? { ...inCorner.window, position: "absolute" as const }
    : { inset: 0, position: "absolute" as const };
  return (
    <div
      role="img"
      aria-label={`${name} overlay`}
      data-slot="media-overlay"
      data-overlay={overlay.id}
      className="absolute overflow-hidden"
      style={{
        left: percent(area.x + motion.dx),
        top: percent(area.y + motion.dy),
        width: percent(area.width),
        height: percent(area.height),
        opacity: overlay.opacity * motion.opacity,
        visibility: hidden ? "hidden" : "visible",
      }}
    >
      {missing ? (
        <div className="flex size-full items-center justify-center border-2 border-dashed border-white/70 text-xs text-white">
          {name}
        </div>
      ) : (
        <div className="overflow-hidden" style={windowStyle}>
          {footage ? (
            <video
              ref={videoRef}
              src={overlay.url ?? undefined}
              preload="auto"
              playsInline
              muted={!keepsSound(overlay)}
              className="max-w-none"
              style={pictureStyle}
              onError={() => setFailed(overlay.url)}
              onLoadedMetadata={(event) =>
                onPicture({ width: event.currentTarget.videoWidth, height: event.currentTarget.videoHeight })
              }
            />
          ) : (
            <img
              src={overlay.url ?? undefined}
              alt=""
              draggable={false}
              className="max-w-none"
              style={pictureStyle}
              onError={() => setFailed(overlay.url)}
              onLoad={(event) =>
                onPicture({ width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })
              }
            />
          )}
        </div>
      )}
    </div>
  );
}
