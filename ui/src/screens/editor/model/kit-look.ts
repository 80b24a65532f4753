// A brand kit given to the open clip: its caption style, colours, capitals and size, its
// watermark as a full-length corner picture and its music bed, as one edit.
import type { AdoptedKit } from "@/lib/brand-kits";
import type { EditCommand } from "./change";
import type { Overlay } from "./document-layers";
import type { CaptionLook } from "./document-captions";
import type { EditorView } from "./editor-view";

const CORNERS = ["top_left", "top_right", "bottom_left", "bottom_right"];
const NEW_MUSIC_FADES = { fadeInMs: 500, fadeOutMs: 800 };
const NEW_WATERMARK_MOTION = { enter: "none", exit: "none", ms: 400 };

const text = (value: unknown) => (typeof value === "string" ? value : null);
const number = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
/** A kit colour as the look keeps it: "#" and six digits, in lower case, without any alpha part. */
const lookColour = (value: unknown) => text(value)?.slice(0, 7).toLowerCase() ?? null;

const sameLook = (a: CaptionLook, b: CaptionLook) =>
  (Object.keys(a) as (keyof CaptionLook)[]).every((member) => a[member] === b[member]);

/** The first picture in a corner that covers the whole clip: the one a watermark replaces. */
function fullLengthCornerImage(overlays: readonly Overlay[], lengthMs: number) {
  return overlays.find(
    (overlay) =>
      overlay.kind === "image" && overlay.placement === "corner" && overlay.range.start <= 0 && overlay.range.end >= lengthMs,
  );
}

function watermarkCommand(view: EditorView, kit: AdoptedKit["kit"], logo: NonNullable<AdoptedKit["logo"]>, lengthMs: number) {
  const found = fullLengthCornerImage(view.overlays, lengthMs);
  const corner = text(kit.logo_corner);
  const watermark: Overlay = {
    id: found?.id ?? `overlay-${view.overlays.length}`,
    kind: "image",
    path: logo.path,
    url: logo.url,
    text: null,
    size: null,
    color: null,
    fromMs: 0,
    keepAudio: false,
    range: { start: 0, end: lengthMs },
    placement: "corner",
    area: null,
    corner: corner !== null && CORNERS.includes(corner) ? corner : "top_right",
    scale: number(kit.logo_scale),
    opacity: number(kit.logo_opacity) ?? 1,
    look: null,
    motion: found?.motion ?? NEW_WATERMARK_MOTION,
    crop: { x: 0.5, y: 0.5, zoom: 1 },
    framing: null,
  };
  if (
    found &&
    found.path === watermark.path &&
    found.fromMs === watermark.fromMs &&
    found.range.start === watermark.range.start &&
    found.range.end === watermark.range.end &&
    found.corner === watermark.corner &&
    found.scale === watermark.scale &&
    found.opacity === watermark.opacity
  )
    return null;
  const overlays = found
    ? view.overlays.map((overlay) => (overlay === found ? watermark : overlay))
    : [...view.overlays, watermark];
  return { kind: "overlays", describing: "adding the watermark", overlays } satisfies EditCommand;
}

function musicCommand(view: EditorView, kit: AdoptedKit["kit"], music: NonNullable<AdoptedKit["music"]>) {
  const gainDb = number(kit.music_gain) ?? -18;
  const duck = typeof kit.ducking === "boolean" ? kit.ducking : true;
  const current = view.audio.music;
  if (current && current.path === music.path && current.gainDb === gainDb && current.ducking === duck) return null;
  const fades = current ? { fadeInMs: current.fadeInMs, fadeOutMs: current.fadeOutMs } : NEW_MUSIC_FADES;
  return { kind: "music", path: music.path, gainDb, duck, ...fades } satisfies EditCommand;
}

/** The one edit that gives the clip the kit's look, or null when the clip already looks that way. */
export function kitLookChange(view: EditorView, { kit, logo, music }: AdoptedKit, lengthMs: number): EditCommand | null {
  const commands: EditCommand[] = [];
  const style = text(kit.caption_style);
  if (style !== null && style !== view.captions.style) commands.push({ kind: "captionStyle", style });

  const current = view.captions.look;
  const look: CaptionLook = {
    ...current,
    textColor: lookColour(kit.text) ?? current.textColor,
    highlightColor: lookColour(kit.highlight) ?? current.highlightColor,
    outlineColor: lookColour(kit.outline) ?? current.outlineColor,
    uppercase: typeof kit.uppercase === "boolean" ? kit.uppercase : current.uppercase,
    scale: number(kit.scale) ?? current.scale,
  };
  if (!sameLook(look, current)) commands.push({ kind: "captionLook", look });

  const watermark = logo ? watermarkCommand(view, kit, logo, lengthMs) : null;
  if (watermark) commands.push(watermark);
  const bed = music ? musicCommand(view, kit, music) : null;
  if (bed) commands.push(bed);

  if (commands.length === 0) return null;
  return { kind: "batch", commands, describing: `applying “${String(kit.name ?? "")}”` };
}
