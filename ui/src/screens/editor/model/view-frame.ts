// A change's framing laid over the document: crops from layouts, boxes or framing by hand, and following.
import { type WireChange, type WireFollow, type WireManualFraming } from "./change";
import type { ClipDocument, SourceInfo } from "./document";
import type { CropAndLayout, CropPoint, FollowSection, FrameSection, ManualFraming } from "./document-frame";
import { shapeWindow } from "./framing";
import { fileName, range } from "./view-readers";

interface Window {
  width: number;
  height: number;
}

export const corner = (centre: number, size: number) => Math.min(1 - size, Math.max(0, centre - size / 2));

/** A crop window of `size` put round each centre, held inside the recording. */
function cropAt(layout: string, size: Window, centres: { timeMs: number; x: number; y: number; punch: number }[]): CropAndLayout {
  return {
    layout,
    keyframes: centres.map((at) => ({
      timeMs: at.timeMs,
      x: corner(at.x, size.width),
      y: corner(at.y, size.height),
      punch: at.punch,
    })),
    cropWidth: size.width,
    cropHeight: size.height,
    panes: [],
    frameStrip: 0,
  };
}

/** The frame's crop worked out from framing by hand; with no positions the engine's centres stay. */
function frameOfManual(frame: FrameSection, manual: ManualFraming, source: SourceInfo): CropAndLayout {
  const window = shapeWindow(frame.aspectRatio, source);
  const size = { width: window.width / manual.zoom, height: window.height / manual.zoom };
  const layout = frame.layout === "action_crop" ? "action_crop" : "active_speaker";
  const centres = manual.keyframes.length
    ? manual.keyframes.map((key) => ({ timeMs: key.sourceMs - source.spanStartMs, x: key.x, y: key.y, punch: key.punch }))
    : frame.keyframes.map((key) => ({ ...key, x: key.x + frame.cropWidth / 2, y: key.y + frame.cropHeight / 2 }));
  return cropAt(layout, size, centres);
}

/** A piece's crop from its first box: the widest window of the box's shape (else the clip's), shrunk by its zoom. */
export function frameOfBoxes(layout: string, boxes: CropPoint[], aspectRatio: string, source: SourceInfo): CropAndLayout {
  const [box] = boxes;
  const window = shapeWindow(box.shape ? `${box.shape}:1` : aspectRatio, source);
  const size = { width: window.width / box.zoom, height: window.height / box.zoom };
  return cropAt(layout, size, [{ timeMs: 0, x: box.x, y: box.y, punch: 1 }]);
}

function followOf(wire: WireFollow, present: FollowSection | null, fallback: string): FollowSection {
  const targets = wire.targets.map((target) => ({
    id: target.id,
    label: target.label ?? null,
    kind: target.kind,
    anchors: target.anchors.map((anchor) => ({
      sourceMs: anchor.source_ms,
      area: { x: anchor.x, y: anchor.y, width: anchor.width, height: anchor.height },
      corrected: anchor.corrected === true,
    })),
    track: target.track,
  }));
  const tracks = new Set(targets.map((target) => target.track));
  const trackOf = (id: string) => present?.targets.find((target) => target.id === id)?.track;
  return {
    targets,
    range: range(wire.range.start_ms, wire.range.end_ms),
    style: wire.style,
    padding: wire.padding ?? 0,
    group: wire.group,
    priority: wire.priority ?? null,
    showMarker: wire.show_marker === true,
    automatic: present?.automatic ?? fallback,
    review: (present?.review ?? []).filter((item) => {
      const track = trackOf(item.target);
      return track !== undefined && tracks.has(track);
    }),
    apart: present?.apart ?? [],
  };
}

function manualOf(wire: WireManualFraming, automatic: string): ManualFraming {
  return {
    zoom: wire.zoom,
    keyframes: wire.keyframes.map((key) => ({ sourceMs: key.source_ms, x: key.x, y: key.y, punch: key.punch ?? 1 })),
    automatic,
  };
}

export function applyFrame(document: ClipDocument, change: WireChange, view: ClipDocument) {
  const present = document.frame;
  let frame: FrameSection = present;
  const edit = (members: Partial<FrameSection>) => (frame = { ...frame, ...members });
  if (change.layout !== undefined) edit({ layout: change.layout });
  if (change.aspect_ratio !== undefined) edit({ aspectRatio: change.aspect_ratio });
  // Choosing a layout hands the framing back to the engine, as the engine does.
  if (change.restore_framing || (change.layout !== undefined && !change.framing)) edit({ manual: null });
  else if (change.framing) {
    const manual = manualOf(change.framing, present.manual?.automatic ?? present.layout);
    edit({ manual, ...frameOfManual(frame, manual, document.source) });
  }
  if (change.remove_filler) edit({ filler: null });
  else if (change.filler) {
    const { path, from_ms: fromMs } = change.filler;
    const same = present.filler?.path === path ? present.filler : null;
    const medium = document.media.find((entry) => entry.path === path);
    edit({
      filler: {
        path,
        fromMs,
        name: same?.name ?? medium?.name ?? fileName(path),
        url: same ? same.url : (medium?.url ?? null),
        proxyUrl: same ? same.proxyUrl : (medium?.proxyUrl ?? null),
        durationMs: same ? same.durationMs : (medium?.durationMs ?? null),
      },
    });
  }
  const endsFollow =
    change.remove_follow || (!change.follow && (change.layout !== undefined || !!change.framing || !!change.restore_framing));
  if (endsFollow || change.follow) {
    const follow = change.follow ? followOf(change.follow, document.follow, present.manual?.automatic ?? present.layout) : null;
    view.follow = follow;
    if (follow) edit({ manual: null });
    if (!follow?.showMarker) edit({ marker: null });
  }
  if (frame !== present) view.frame = frame;
}
