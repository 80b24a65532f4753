// The rules of following a subject: names, the stretch tracked, the boxes drawn and the tracked box shown.
import { clamp, formatTimecode } from "./timecode";
import { coveredRecording, type Piece, recordingRangeOnClip, timelinePieces } from "./timeline";
import { isClick } from "./timeline-drag";
import type { EditCommand } from "./change";
import type { Area, ClipDocument, StartEnd } from "./document";
import type { FollowAnchor, FollowReview, FollowSection, FollowTarget } from "./document-frame";

/** A subject being drawn in the choosing dialog. */
export type SubjectDraft = Omit<FollowTarget, "track">;

export const SUBJECT_KINDS = { person: "Person", animal: "Animal", ball: "Ball", object: "Something else" } as const;
export type SubjectKind = keyof typeof SUBJECT_KINDS;

export const REVIEW_REASONS: Record<string, string> = {
  similar_subject: "Something like it came too close to tell apart",
  unsure: "Not sure it is the same subject",
  lost: "Lost sight of it",
  left_frame: "It left the picture",
  camera_cut: "Not found after a cut",
};

export const LONGEST_STRETCH_MS = 14_400_000;
export const MOST_SUBJECTS = 4;
export const MOST_BOXES = 100;
const SMALLEST_BOX_SIDE = 0.002;
const CLICK_BOX_SIDE = 0.08;
const UNKNOWN_FRAME_RATE = 30;
const NEAREST_SAMPLE_MS = 500;

export const NO_BOX_INSIDE_STRETCH = "Draw a box around what to follow inside the stretch being followed.";
export const TOO_MANY_BOXES = "A subject carries at most 100 boxes. Move one of them instead.";

const kindName = (kind: string) => SUBJECT_KINDS[kind as SubjectKind] ?? SUBJECT_KINDS.object;
const ownName = (subject: Pick<SubjectDraft, "label">) => subject.label?.trim() ?? "";

/** A subject's name in the Follow panel and the Followed row: numbered only among several of its kind. */
export function panelSubjectName(subjects: readonly Pick<SubjectDraft, "label" | "kind">[], index: number): string {
  const subject = subjects[index];
  const own = ownName(subject);
  if (own) return own;
  const sameKind = subjects.filter((each) => each.kind === subject.kind);
  if (sameKind.length < 2) return kindName(subject.kind);
  return `${kindName(subject.kind)} ${sameKind.indexOf(subject) + 1}`;
}

/** A subject's name in the choosing dialog: numbered by its place in the list. */
export const dialogSubjectName = (subject: Pick<SubjectDraft, "label" | "kind">, index: number) =>
  ownName(subject) || `${kindName(subject.kind)} ${index + 1}`;

export const boxCountText = (count: number) => (count === 1 ? "1 box" : `${count} boxes`);

/** The length of a union of ranges, each first cut to `within`. */
function coveredMs(ranges: readonly StartEnd[], within: StartEnd): number {
  const cut = ranges
    .map((range) => ({ start: Math.max(range.start, within.start), end: Math.min(range.end, within.end) }))
    .filter((range) => range.end > range.start)
    .sort((a, b) => a.start - b.start);
  let total = 0;
  let reached = -Infinity;
  for (const range of cut) {
    const from = Math.max(range.start, reached);
    if (range.end > from) total += range.end - from;
    reached = Math.max(reached, range.end);
  }
  return total;
}

/** The ids of the targets the tracker was unsure of for at least half the followed stretch. */
export function hardTargetIds(follow: {
  targets: readonly { id: string }[];
  range: StartEnd;
  review: readonly FollowReview[];
}): string[] {
  const length = follow.range.end - follow.range.start;
  if (length <= 0) return [];
  return follow.targets
    .filter((target) => {
      const ranges = follow.review.filter((entry) => entry.target === target.id).map((entry) => entry.range);
      return coveredMs(ranges, follow.range) >= length / 2;
    })
    .map((target) => target.id);
}

export interface TrackSample {
  at_ms: number;
  rect: Area | null;
  state: string;
}

export interface StoredTracking {
  samples: TrackSample[];
  rate: number | null;
  cuts: number[];
}

/** One frame of the recording; 30 frames a second when its rate is unknown. */
export const recordingFrameMs = (frameRate: number | null) =>
  1000 / (frameRate && frameRate > 0 ? frameRate : UNKNOWN_FRAME_RATE);

const isSure = (state: string) => state === "tracked" || state === "anchored";

/** Where a stored tracking had its subject at recording moment t, or null when it shows no box there. */
export function trackedBoxAt(tracking: StoredTracking, t: number): { area: Area; sure: boolean } | null {
  const { samples } = tracking;
  const next = samples.findIndex((sample) => sample.at_ms > t);
  const a = next === -1 ? samples[samples.length - 1] : samples[next - 1];
  const b = next === -1 ? undefined : samples[next];
  if (!a?.rect) return null;
  const frame = recordingFrameMs(tracking.rate);
  const held = { area: a.rect, sure: isSure(a.state) };
  const withinFrame = t - a.at_ms <= frame;
  if (a.at_ms === t || !b) return withinFrame ? held : null;
  const cutBetween = tracking.cuts.some((cut) => (cut > a.at_ms && cut <= t) || (cut > t && cut <= b.at_ms));
  if (!b.rect || b.at_ms - a.at_ms > NEAREST_SAMPLE_MS || cutBetween) return withinFrame && !cutBetween ? held : null;
  const c = (t - a.at_ms) / (b.at_ms - a.at_ms);
  const mix = (from: number, to: number) => from + (to - from) * c;
  return {
    area: {
      x: mix(a.rect.x, b.rect.x),
      y: mix(a.rect.y, b.rect.y),
      width: mix(a.rect.width, b.rect.width),
      height: mix(a.rect.height, b.rect.height),
    },
    sure: isSure(c < 0.5 ? a.state : b.state),
  };
}

/** The start of the video frame that holds t. */
export function frameStartMs(t: number, frameRate: number | null): number {
  if (!frameRate || frameRate <= 0) return Math.round(t);
  return Math.round((Math.floor((t * frameRate) / 1000 + 0.000001) * 1000) / frameRate);
}

/** How far before or after the pin to track, as the store holds it. */
export const reachMs = (ms: number) => clamp(Math.round(ms), 0, LONGEST_STRETCH_MS);

export interface StretchAsked {
  pinMs: number;
  beforeMs: number;
  afterMs: number;
  /** Whether the stretch may reach outside the clip's span. */
  fit: boolean;
}

export interface StretchBounds {
  recordingMs: number;
  span: StartEnd;
  /** The stretch followed already, when something is. */
  followed: StartEnd | null;
}

/** The stretch of the recording to track around the pin. */
export function stretchFor(asked: StretchAsked, bounds: StretchBounds): StartEnd {
  const { pinMs } = asked;
  const limit = Math.max(bounds.recordingMs, pinMs + 1);
  let start = Math.max(0, Math.round(pinMs - asked.beforeMs));
  let end = Math.min(limit, Math.round(pinMs + asked.afterMs), start + LONGEST_STRETCH_MS);
  end = Math.max(end, Math.min(limit, start + 1));
  if (bounds.followed) {
    const union = { start: Math.min(start, bounds.followed.start), end: Math.max(end, bounds.followed.end) };
    if (union.end - union.start <= LONGEST_STRETCH_MS) ({ start, end } = union);
  }
  if (asked.fit) return { start, end };
  return {
    start: Math.min(Math.max(start, bounds.span.start), pinMs),
    end: Math.max(Math.min(end, bounds.span.end), pinMs + 1),
  };
}

/** How far the sliders reach either side of the pin. */
export function reachLimits(view: ClipDocument, pinMs: number, fit: boolean) {
  const extent = fit
    ? { start: 0, end: view.source.durationMs }
    : coveredRecording(timelinePieces(view), { start: view.source.spanStartMs, end: view.source.spanEndMs });
  return {
    before: Math.min(LONGEST_STRETCH_MS, Math.max(0, pinMs - extent.start)),
    after: Math.min(LONGEST_STRETCH_MS, Math.max(0, extent.end - pinMs)),
  };
}

const insideStretch = (anchor: FollowAnchor, stretch: StartEnd) =>
  anchor.sourceMs >= stretch.start && anchor.sourceMs <= stretch.end;

/** The drawn subjects with only their boxes inside the stretch; those left without any are dropped. */
export function subjectsToTrack(draft: readonly SubjectDraft[], stretch: StartEnd): SubjectDraft[] {
  return draft
    .map((subject) => ({ ...subject, anchors: subject.anchors.filter((anchor) => insideStretch(anchor, stretch)) }))
    .filter((subject) => subject.anchors.length > 0);
}

/** The dialog's warning about drawn subjects whose boxes all lie outside the stretch, or null. */
export function outsideStretchWarning(draft: readonly SubjectDraft[], stretch: StartEnd): string | null {
  const names = draft
    .map((subject, index) => ({ subject, name: dialogSubjectName(subject, index) }))
    .filter(({ subject }) => subject.anchors.length > 0 && !subject.anchors.some((anchor) => insideStretch(anchor, stretch)))
    .map(({ name }) => name);
  if (names.length === 0) return null;
  return `${names.join(", ")} ${names.length === 1 ? "has" : "have"} no box inside this stretch, so following it will stop.`;
}

/** "t" and the smallest number, from the count plus one up, that no subject uses. */
export function nextSubjectId(draft: readonly Pick<SubjectDraft, "id">[]): string {
  const used = new Set(draft.map((subject) => subject.id));
  let n = draft.length + 1;
  while (used.has(`t${n}`)) n += 1;
  return `t${n}`;
}

/** "Add another subject": a new `object` subject, selected; null when four are followed already. */
export function addSubject(draft: readonly SubjectDraft[]): { draft: SubjectDraft[]; selected: string } | null {
  if (draft.length >= MOST_SUBJECTS) return null;
  const subject: SubjectDraft = { id: nextSubjectId(draft), label: "", kind: "object", anchors: [] };
  return { draft: [...draft, subject], selected: subject.id };
}

/** A box held inside the picture with each side at least 0.002. */
export function boxInsidePicture(area: Area): Area {
  const width = clamp(area.width, SMALLEST_BOX_SIDE, 1);
  const height = clamp(area.height, SMALLEST_BOX_SIDE, 1);
  return { x: clamp(area.x, 0, 1 - width), y: clamp(area.y, 0, 1 - height), width, height };
}

export interface Point {
  x: number;
  y: number;
}

const contains = (area: Area, point: Point) =>
  point.x >= area.x && point.x <= area.x + area.width && point.y >= area.y && point.y <= area.y + area.height;

/** The box a click gives: the box the run found under it, else one of the click size around it. */
function clickedBox(point: Point, pictureAspect: number, found: readonly Area[]): Area {
  const under = found.find((area) => contains(area, point));
  if (under) return under;
  const width = CLICK_BOX_SIDE / pictureAspect;
  return boxInsidePicture({ x: point.x - width / 2, y: point.y - CLICK_BOX_SIDE / 2, width, height: CLICK_BOX_SIDE });
}

/** The box a drag from `press` to `release` spans. */
export const draggedBox = (press: Point, release: Point): Area => ({
  x: Math.min(press.x, release.x),
  y: Math.min(press.y, release.y),
  width: Math.abs(release.x - press.x),
  height: Math.abs(release.y - press.y),
});

/** The box a press and release on the picture give; a move under 4 px both ways is a click. */
export function boxFromGesture(
  gesture: { press: Point; release: Point; movedPx: { dx: number; dy: number } },
  pictureAspect: number,
  found: readonly Area[],
): Area {
  if (isClick(gesture.movedPx.dx, gesture.movedPx.dy)) return clickedBox(gesture.press, pictureAspect, found);
  return draggedBox(gesture.press, gesture.release);
}

/** Whether a box was drawn within half a frame of the pin. */
export function isAtPin(anchor: FollowAnchor, pinMs: number, frameRate: number | null): boolean {
  return Math.abs(anchor.sourceMs - pinMs) <= recordingFrameMs(frameRate) / 2;
}

export interface PutBoxAt {
  pinMs: number;
  frameRate: number | null;
  /** The ids of the subjects followed already: their new boxes are corrections. */
  followedIds: readonly string[];
}

/**
 * Gives a box to the selected subject (the first one when none is selected; a new person when
 * there is no subject), replacing its boxes within half a frame of the pin.
 */
export function putBox(
  draft: readonly SubjectDraft[],
  selected: string | null,
  area: Area,
  at: PutBoxAt,
): { draft: SubjectDraft[]; selected: string } | { refused: string } {
  const subjects: SubjectDraft[] =
    draft.length > 0 ? [...draft] : [{ id: nextSubjectId(draft), label: "", kind: "person", anchors: [] }];
  const index = Math.max(
    0,
    subjects.findIndex((subject) => subject.id === selected),
  );
  const subject = subjects[index];
  const atPin = (anchor: FollowAnchor) => isAtPin(anchor, at.pinMs, at.frameRate);
  if (subject.anchors.length >= MOST_BOXES && !subject.anchors.some(atPin)) return { refused: TOO_MANY_BOXES };
  const anchor: FollowAnchor = {
    sourceMs: Math.round(at.pinMs),
    area: boxInsidePicture(area),
    corrected: at.followedIds.includes(subject.id),
  };
  const anchors = [...subject.anchors.filter((each) => !atPin(each)), anchor].sort((a, b) => a.sourceMs - b.sourceMs);
  subjects[index] = { ...subject, anchors };
  return { draft: subjects, selected: subject.id };
}

/** A stretch's length as the dialog shows it. */
export function stretchLengthText(ms: number): string {
  const seconds = Math.round(ms / 1000);
  if (ms < 60_000) return `${(ms / 1000).toFixed(1)} s`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
  return `${Math.floor(seconds / 3600)} h ${Math.floor(seconds / 60) % 60} min`;
}

export interface TrackingAsked {
  /** The subjects sent, with only their boxes inside the stretch. */
  subjects: readonly SubjectDraft[];
  stretch: StartEnd;
  fit: boolean;
}

/**
 * The follow edit an answered tracking gives: each subject with the key tracked for it (empty when
 * the answer has none), the present settings kept, a first subject kept only while still followed.
 */
export function followFromTracking(
  asked: TrackingAsked,
  keys: readonly string[],
  present: FollowSection | null,
  automatic: string,
): EditCommand {
  const targets: FollowTarget[] = asked.subjects.map((subject, i) => ({
    ...subject,
    label: subject.label?.trim() || null,
    track: keys[i] ?? "",
  }));
  const following: FollowSection = {
    targets,
    range: asked.stretch,
    style: present?.style ?? "tight",
    padding: present?.padding ?? 0,
    group: present?.group ?? "together",
    priority: present?.priority && targets.some((target) => target.id === present.priority) ? present.priority : null,
    showMarker: present?.showMarker ?? false,
    automatic: present?.automatic ?? automatic,
    review: present?.review ?? [],
    apart: present?.apart ?? [],
  };
  return {
    kind: "follow",
    following,
    fitTo: asked.fit ? asked.stretch : null,
    describing: present ? "correcting what is followed" : "following a subject",
  };
}

/** The review list: each entry's parts on the clip, in order of clip start. */
export function reviewOnClip(review: readonly FollowReview[], pieces: readonly Piece[]) {
  return review
    .flatMap((entry) => recordingRangeOnClip(pieces, entry.range).map((clip) => ({ ...entry, clip })))
    .sort((a, b) => a.clip.start - b.clip.start);
}

const reasonText = (reason: string) => REVIEW_REASONS[reason] ?? reason;

/** A review flag's title on the Followed row, at its start on the clip. */
export const reviewFlagTitle = (clipStartMs: number, reason: string, frameRate: number | null) =>
  `Tracking needs correction at ${formatTimecode(clipStartMs, frameRate)}: ${reasonText(reason)}`;

/** The stretch followed, in the recording's own time. */
export const followedStretchText = (range: StartEnd, frameRate: number | null) =>
  `From ${formatTimecode(range.start, frameRate)} to ${formatTimecode(range.end, frameRate)} of the recording.`;

/** The warning over subjects the tracker lost for most of the stretch, or null when there are none. */
export function hardTargetsWarning(
  targets: readonly Pick<FollowTarget, "id" | "label" | "kind">[],
  hardIds: readonly string[],
): string | null {
  const hard = targets.filter((target) => hardIds.includes(target.id));
  if (hard.length === 0) return null;
  const names = hard.map((target) => panelSubjectName(targets, targets.indexOf(target)));
  const advice = hard.some((target) => target.kind === "ball")
    ? "A ball that is dribbled, hidden or blurred is more than it can follow, so where it is unsure the framing follows the players around it. Draw a box where the ball itself must be in the shot."
    : "Draw a box around it where it is in the picture, starting with the first stretch: each box you draw is followed from.";
  return `The tracker could not follow ${names.join(" and ")} for most of this. ${advice}`;
}
