// Following a subject: pinning a moment, tracking, correcting and the settings of the follow framing.
import type { EditCommand } from "../model/change";
import type { FollowSection } from "../model/document-frame";
import { fileTimeOf, pieceAt, timelinePieces } from "../model/timeline";
import { held } from "./rules";
import {
  AVAILABLE,
  disabled,
  HIDDEN,
  processing,
  type Availability,
  type Command,
  type CommandContext,
  type CommandEditor,
} from "./types";

export const FOLLOWING_NOW = "A subject is being followed. Wait for it, or stop it.";
export const NOTHING_FOLLOWED = "Nothing is being followed.";
export const DRAW_A_BOX_FIRST = "Draw a box around what to follow first.";

const tracking = (c: CommandContext) => c.state.subjectFollow.mode === "tracking";

/** The moment of the recording shown at the playhead, or null where the picture is not the recording. */
function recordingMoment(c: CommandContext): number | null {
  const piece = pieceAt(timelinePieces(c.state.view), c.playheadMs);
  return piece && piece.media === null ? fileTimeOf(piece, c.playheadMs) : null;
}

function pinning(c: CommandContext): Availability {
  const hold = held(c);
  if (hold) return hold;
  if (!c.state.view.capabilities.canFollow)
    return disabled("Following a subject needs the recording this clip was analysed from, which is not here.");
  if (tracking(c)) return processing(FOLLOWING_NOW);
  if (recordingMoment(c) === null)
    return disabled("Pin a moment of the recording. Borrowed footage at the playhead is not followed.");
  return AVAILABLE;
}

/** Whether the follow settings can be changed now; why not otherwise. */
export function followSettings(c: CommandContext): Availability {
  const hold = held(c);
  if (hold) return hold;
  if (!c.state.view.follow) return disabled(NOTHING_FOLLOWED);
  return tracking(c) ? processing(FOLLOWING_NOW) : AVAILABLE;
}

function pinAt(e: CommandEditor, c: CommandContext, selected: (follow: FollowSection, atMs: number) => string | null) {
  const atMs = recordingMoment(c);
  if (atMs === null) return;
  e.playback.pause();
  const follow = c.state.view.follow;
  e.store.pinSubject(atMs, follow ? selected(follow, atMs) : null);
}

/** The follow edit that changes some settings of what is followed. */
export const followChange = (follow: FollowSection, change: Partial<FollowSection>, describing: string): EditCommand => ({
  kind: "follow",
  following: { ...follow, ...change },
  describing,
});

function sendFollow(e: CommandEditor, c: CommandContext, change: Partial<FollowSection>, describing: string) {
  const follow = c.state.view.follow;
  if (follow) e.store.run(followChange(follow, change, describing));
}

function styleCommand(id: string, label: string, style: string): Command {
  return {
    id,
    label,
    category: "Canvas",
    group: "follow",
    checked: (c) => c.state.view.follow?.style === style,
    when: followSettings,
    run: (e, c) => {
      if (c.state.view.follow?.style !== style) sendFollow(e, c, { style }, "framing what is followed");
    },
  };
}

export const FOLLOW_COMMANDS: readonly Command[] = [
  {
    id: "follow.pin",
    label: "Pin this moment to follow a subject",
    category: "Canvas",
    menus: ["canvas"],
    group: "follow",
    when: pinning,
    run: (e, c) => pinAt(e, c, () => null),
  },
  {
    id: "follow.correct",
    label: "Correct what is followed here",
    category: "Canvas",
    menus: ["canvas"],
    group: "follow",
    when: (c) => {
      const follow = c.state.view.follow;
      if (!follow) return HIDDEN;
      const pin = pinning(c);
      if (pin.state !== "available") return pin;
      const atMs = recordingMoment(c)!;
      return atMs >= follow.range.start && atMs <= follow.range.end
        ? AVAILABLE
        : disabled("The playhead is outside the stretch being followed.");
    },
    run: (e, c) =>
      pinAt(e, c, (follow, atMs) => {
        const reviewed = follow.review.find((entry) => entry.range.start <= atMs && atMs <= entry.range.end);
        return reviewed?.target ?? follow.targets[0]?.id ?? null;
      }),
  },
  {
    id: "follow.track",
    label: "Follow the subjects chosen",
    category: "Canvas",
    palette: false,
    when: (c) => {
      const { mode, draft } = c.state.subjectFollow;
      if (mode !== "choosing") return HIDDEN;
      return held(c) ?? (draft.some((subject) => subject.anchors.length > 0) ? AVAILABLE : disabled(DRAW_A_BOX_FIRST));
    },
    run: (e) => void e.store.trackSubject(),
  },
  {
    id: "follow.cancel",
    label: "Stop following the subject",
    category: "Canvas",
    when: (c) => (tracking(c) ? AVAILABLE : HIDDEN),
    run: (e) => e.store.cancelTracking(),
  },
  {
    id: "follow.clear",
    label: "Stop the framing following",
    category: "Canvas",
    menus: ["canvas"],
    group: "follow",
    destructive: true,
    when: followSettings,
    run: (e) => e.store.run({ kind: "follow", following: null, describing: "clearing what is followed" }),
  },
  styleCommand("follow.style.tight", "Frame what is followed tightly", "tight"),
  styleCommand("follow.style.context", "Keep what is around what is followed", "context"),
  {
    id: "follow.marker",
    label: "Show the tracking marker in the video",
    category: "Canvas",
    group: "follow",
    checked: (c) => c.state.view.follow?.showMarker ?? false,
    when: followSettings,
    run: (e, c) => {
      const showMarker = !c.state.view.follow?.showMarker;
      sendFollow(e, c, { showMarker }, showMarker ? "showing the tracking marker" : "hiding the tracking marker");
    },
  },
  {
    id: "view.follow.indicator",
    label: "Show what is followed on the preview",
    category: "View",
    checked: (c) => c.state.subjectFollow.indicator,
    when: (c) => (c.state.view.follow ? AVAILABLE : HIDDEN),
    run: (e, c) => e.store.showFollowIndicator(!c.state.subjectFollow.indicator),
  },
];
