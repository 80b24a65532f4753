// The whole recording at one moment, drawn at a given size, with what is placed on it drawn over it.
import { forwardRef, type HTMLAttributes, type ReactNode, useEffect, useImperativeHandle, useRef } from "react";
import { cn } from "@/lib/utils";
import { useEditor } from "../../kit/EditorContext";

/** Seeks a paused picture exactly, a playing one only when it drifts this far. */
const DRIFT_MS = 250;

export const RecordingPicture = forwardRef<
  HTMLVideoElement | null,
  {
    sourceMs: number;
    playing?: boolean;
    width: number;
    height: number;
    label: string;
    children?: ReactNode;
  } & Omit<HTMLAttributes<HTMLDivElement>, "children">
>(function RecordingPicture({ sourceMs, playing = false, width, height, label, children, style, className, ...props }, ref) {
  const { platform } = useEditor();
  const video = useRef<HTMLVideoElement>(null);
  useImperativeHandle<HTMLVideoElement | null, HTMLVideoElement | null>(ref, () => video.current, []);

  useEffect(() => {
    const element = video.current;
    if (!element) return;
    const seek = () => {
      const wanted = sourceMs / 1000;
      if (Math.abs(element.currentTime - wanted) * 1000 > (playing ? DRIFT_MS : 1)) element.currentTime = wanted;
    };
    if (element.readyState >= 1) seek();
    element.addEventListener("loadedmetadata", seek);
    return () => element.removeEventListener("loadedmetadata", seek);
  }, [sourceMs, playing]);

  return (
    <div
      aria-label={label}
      role="group"
      className={cn("relative shrink-0 touch-none overflow-hidden rounded bg-black select-none", className)}
      style={{ width, height, ...style }}
      {...props}
    >
      <video ref={video} src={platform.sourceUrl()} muted preload="auto" playsInline className="absolute inset-0 size-full" />
      {children}
    </div>
  );
});

/** The largest size of the recording's shape that fits the room. */
export function fittedPicture(recording: { width: number; height: number }, room: { width: number; height: number }) {
  const shape = recording.width > 0 && recording.height > 0 ? recording.width / recording.height : 16 / 9;
  const width = Math.max(0, Math.min(room.width, room.height * shape));
  return { width, height: width / shape };
}
