// Commands on the clip's pieces, the tracks and the timeline's drag mode.
import type { SequenceEntry } from "../model/document-frame";
import type { SoundTrack } from "../session/store-types";
import {
  DEFAULT_TRANSITION_MS,
  isRefusal,
  layOut,
  LINKED_SOUND,
  muteToggled,
  setClipMembers,
  splitAt,
  unlinkedSound,
  type ClipMembers,
} from "../model/sequence";
import { pieceUnder } from "../model/timeline";
import { frameRateOf, held, isLocked, lockText, partialLabel } from "./rules";
import {
  AVAILABLE,
  disabled,
  HIDDEN,
  type Availability,
  type Command,
  type CommandContext,
  type CommandEditor,
  type MixGroup,
  type TrimMode,
} from "./types";
import { TRACK_NAMES, type TrackName } from "../model/tracks";

const SELECT_CLIP = "Select a clip on the timeline first.";

function targetClip({ target, clips }: CommandContext): SequenceEntry | undefined {
  return target.kind === "clip" ? clips.find((clip) => clip.id === target.id) : undefined;
}

function clipRule(c: CommandContext): Availability | null {
  if (!targetClip(c)) return disabled(SELECT_CLIP);
  if (isLocked(c, "video")) return disabled(lockText(["video"]));
  return held(c);
}

/** One clip command per value: transitions, speeds, looks. */
function perClip(
  id: string,
  label: Command["label"],
  group: string,
  when: (clip: SequenceEntry, c: CommandContext) => Availability,
  change: (clip: SequenceEntry) => ClipMembers,
  describing: (clip: SequenceEntry) => string,
): Command {
  return {
    id,
    label,
    category: "Timeline",
    menus: ["clip"],
    group,
    when: (c) => clipRule(c) ?? when(targetClip(c)!, c),
    run: (e, c) => {
      const target = targetClip(c)!;
      e.store.run({
        kind: "sequence",
        clips: setClipMembers(c.clips, [target.id], change(target)),
        describing: describing(target),
      });
    },
  };
}

/** The clips a framing command acts on: the menu's clip or items, else the selected clips. */
function chosenClips(c: CommandContext): SequenceEntry[] {
  const { target, state } = c;
  const ids =
    target.kind === "clip"
      ? [target.id]
      : target.kind === "items"
        ? target.ids
        : state.selection.kind === "items"
          ? state.selection.ids
          : state.selection.kind === "overlay"
            ? [state.selection.id]
            : [];
  return c.clips.filter((clip) => ids.includes(clip.id));
}

function framingCommand(
  id: string,
  label: string,
  applies: (clip: SequenceEntry) => boolean,
  framing: (clip: SequenceEntry) => SequenceEntry["framing"],
): Command {
  const availability = (c: CommandContext): Availability => {
    const chosen = chosenClips(c);
    if (chosen.length === 0) return c.target.kind === "canvas" || c.target.kind === "items" ? HIDDEN : disabled(SELECT_CLIP);
    if (isLocked(c, "video")) return disabled(lockText(["video"]));
    const hold = held(c);
    if (hold) return hold;
    const count = chosen.filter(applies).length;
    // Borrowed footage never takes a layout, so the command is not offered for it alone.
    if (count === 0) return HIDDEN;
    return count < chosen.length ? { state: "available", partial: { applies: count, of: chosen.length } } : AVAILABLE;
  };
  return {
    id,
    label: (c) => partialLabel(label, availability(c)),
    category: "Timeline",
    menus: ["clip", "items", "canvas"],
    group: "framing",
    when: availability,
    run: (e, c) => {
      const chosen = chosenClips(c).filter(applies);
      const ids = new Set(chosen.map((clip) => clip.id));
      e.store.run({
        kind: "sequence",
        clips: layOut(c.clips.map((clip) => (ids.has(clip.id) ? { ...clip, framing: framing(clip) } : clip))),
        describing: chosen.length === 1 ? "reframing a clip" : "reframing clips",
      });
    },
  };
}

const LAYOUTS: readonly [string, string][] = [
  ["active_speaker", "Follow the speaker"],
  ["split_screen", "A pane each"],
  ["grid", "A grid"],
  ["blurred_background", "Whole frame, blurred edges"],
  ["action_crop", "Crop into the action"],
  ["action_over_frame", "Action, whole frame below"],
  ["screenshare", "Screen share"],
  ["gameplay", "Gameplay"],
];

const TRANSITIONS: readonly [string, string][] = [
  ["cut", "Cut in"],
  ["crossfade", "Dissolve in"],
  ["dip_to_black", "Dip to black"],
  ["wipe_left", "Wipe in from the right"],
  ["wipe_right", "Wipe in from the left"],
  ["slide_left", "Slide in from the right"],
  ["slide_right", "Slide in from the left"],
  ["slide_up", "Slide in from below"],
  ["circle_open", "Open in a circle"],
  ["zoom_in", "Zoom through"],
  ["pixelize", "Pixelate in"],
];

/** How a transition is named where a piece shows it. */
export const transitionName = (kind: string) => TRANSITIONS.find(([each]) => each === kind)?.[1] ?? kind.replaceAll("_", " ");

const SPEEDS = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
const LOOKS: readonly [string, string][] = [
  ["none", "No look"],
  ["warm", "Warm look"],
  ["cool", "Cool look"],
  ["mono", "Mono look"],
  ["vivid", "Vivid look"],
  ["film", "Film look"],
];

const MODES: readonly [Exclude<TrimMode, "cut">, string][] = [
  ["trim", "Drag trims and moves clips"],
  ["roll", "Drag rolls cuts"],
  ["slip", "Drag slips clips"],
  ["slide", "Drag slides clips"],
];

/** The mixer group each sound track plays through. */
export const SOUND_TRACKS: Partial<Record<TrackName, MixGroup>> = {
  audio: "speech",
  voiceover: "voiceover",
  music: "music",
  sfx: "effects",
};
const isSoundTrack = (track: TrackName): track is SoundTrack => SOUND_TRACKS[track] !== undefined;

function trackCommand(
  id: string,
  label: (track: TrackName, c: CommandContext) => string,
  run: (e: CommandEditor, track: TrackName, c: CommandContext) => void,
  soundOnly = false,
): Command {
  const trackOf = (c: CommandContext) => (c.target.kind === "track" ? c.target.track : null);
  return {
    id,
    label: (c) => label(trackOf(c) ?? "video", c),
    category: "Timeline",
    menus: ["track"],
    group: "track",
    palette: false,
    when: (c) => {
      const track = trackOf(c);
      return track && (!soundOnly || SOUND_TRACKS[track]) ? AVAILABLE : HIDDEN;
    },
    run: (e, c) => {
      const track = trackOf(c);
      if (track) run(e, track, c);
    },
  };
}

/** Why the piece under the playhead cannot be split there, or null. */
function splitRefusal(c: CommandContext): Availability | null {
  const hold = held(c);
  if (hold) return hold;
  if (isLocked(c, "video")) return disabled(lockText(["video"]));
  const spans = c.clips.map((clip) => ({ id: clip.id, clip: { start: clip.timelineStartMs, end: clip.timelineEndMs } }));
  const piece = pieceUnder(spans, c.playheadMs);
  if (!piece) return disabled("The playhead is not over a clip.");
  const target = targetClip(c);
  if (target && target.id !== piece.id) return disabled("Move the playhead over this clip to split it.");
  const split = splitAt(c.clips, c.playheadMs, frameRateOf(c));
  return isRefusal(split) ? disabled(split.refused) : null;
}

export const TIMELINE_COMMANDS: readonly Command[] = [
  {
    id: "timeline.clip.split",
    label: "Split at playhead",
    category: "Timeline",
    menus: ["clip", "timeline"],
    group: "edit",
    when: (c) => splitRefusal(c) ?? AVAILABLE,
    run: (e, c) => {
      const clips = splitAt(c.clips, c.playheadMs, frameRateOf(c));
      if (clips && !isRefusal(clips)) e.store.run({ kind: "sequence", clips, describing: "splitting a clip" });
    },
  },
  perClip(
    "timeline.clip.audio.toggleLink",
    (c) => (targetClip(c)?.audio.kind === "detached" ? "Link audio" : "Unlink audio"),
    "audio",
    (clip) =>
      clip.audio.kind !== "detached" && clip.speed !== 1
        ? disabled("Set this clip back to normal speed first: its sound plays at its own pace once unlinked.")
        : AVAILABLE,
    (clip) => ({ audio: clip.audio.kind === "detached" ? LINKED_SOUND : unlinkedSound(clip) }),
    (clip) => (clip.audio.kind === "detached" ? "linking the audio" : "unlinking the audio"),
  ),
  perClip(
    "timeline.clip.audio.toggleMute",
    (c) => (targetClip(c)?.audio.kind === "muted" ? "Unmute clip" : "Mute clip"),
    "audio",
    (clip) => (clip.audio.kind === "detached" ? disabled("Unlinked audio has its own volume. Link it first.") : AVAILABLE),
    (clip) => ({ audio: muteToggled(clip) }),
    (clip) => (clip.audio.kind === "muted" ? "unmuting a clip" : "muting a clip"),
  ),
  framingCommand(
    "timeline.clip.framing.auto",
    "Automatic framing",
    () => true,
    () => ({ kind: "auto" }),
  ),
  framingCommand(
    "timeline.clip.framing.fit",
    "Fit to frame",
    () => true,
    () => ({ kind: "fit" }),
  ),
  framingCommand(
    "timeline.clip.framing.fill",
    "Fill frame",
    () => true,
    () => ({ kind: "fill", x: 0.5, y: 0.5 }),
  ),
  ...LAYOUTS.map(([layout, label]) =>
    framingCommand(
      `timeline.clip.layout.${layout}`,
      label,
      (clip) => clip.media === null,
      (clip) =>
        clip.framing.kind === "layout" && clip.framing.layout === layout ? clip.framing : { kind: "layout", layout, frame: null },
    ),
  ),
  ...TRANSITIONS.map(([kind, label]) =>
    perClip(
      `timeline.clip.transition.${kind}`,
      label,
      "transition",
      (clip, c) => (c.clips[0]?.id === clip.id ? disabled("The first clip has nothing to transition from.") : AVAILABLE),
      (clip) => ({ transition: kind === "cut" ? null : { kind, ms: clip.transition?.ms ?? DEFAULT_TRANSITION_MS } }),
      () => (kind === "cut" ? "removing a transition" : "adding a transition"),
    ),
  ),
  ...SPEEDS.map((speed) =>
    perClip(
      `timeline.clip.speed.${speed}`,
      `Speed ${speed}×`,
      "speed",
      () => AVAILABLE,
      () => ({ speed }),
      () => "changing a clip’s speed",
    ),
  ),
  ...LOOKS.map(([look, label]) =>
    perClip(
      `timeline.clip.look.${look}`,
      label,
      "look",
      () => AVAILABLE,
      (clip) => ({ colour: { ...clip.colour, look: look === "none" ? null : look } }),
      () => "grading a clip",
    ),
  ),
  trackCommand(
    "timeline.track.toggleLock",
    (track, c) => `${isLocked(c, track) ? "Unlock" : "Lock"} the ${TRACK_NAMES[track]} track`,
    (e, track) => e.store.toggleLock(track),
  ),
  trackCommand(
    "timeline.track.toggleMute",
    (track, c) => (c.state.view.audio.mix[SOUND_TRACKS[track] ?? "speech"].muted ? "Unmute in the clip" : "Mute in the clip"),
    (e, track, c) => {
      const group = SOUND_TRACKS[track];
      if (!group) return;
      const mix = c.state.view.audio.mix;
      e.store.run({ kind: "audioMix", mix: { ...mix, [group]: { ...mix[group], muted: !mix[group].muted } } });
    },
    true,
  ),
  trackCommand(
    "timeline.track.toggleSolo",
    (track, c) => (c.state.soloed === track ? "Stop soloing" : "Solo in the preview"),
    (e, track, c) => {
      if (isSoundTrack(track)) e.store.setSoloed(c.state.soloed === track ? null : track);
    },
    true,
  ),
  trackCommand(
    "timeline.track.toggleCollapsed",
    (track, c) => (c.state.collapsed.includes(track) ? "Open this row" : "Fold this row"),
    (e, track) => e.store.toggleCollapsed(track),
  ),
  ...MODES.map(([mode, label]): Command => ({
    id: `timeline.mode.${mode}`,
    label,
    category: "Timeline",
    group: "mode",
    checked: (c) => c.state.trimMode === mode,
    when: () => AVAILABLE,
    run: (e) => e.store.setTrimMode(mode),
  })),
  {
    id: "timeline.mode.cut",
    label: "Click cuts clips",
    category: "Timeline",
    group: "mode",
    checked: (c) => c.state.trimMode === "cut",
    when: (c) => held(c) ?? AVAILABLE,
    run: (e, c) => (c.state.trimMode === "cut" ? e.store.stopCutting() : e.store.setTrimMode("cut")),
  },
  {
    id: "timeline.mode.leaveCut",
    label: "Stop cutting",
    category: "Timeline",
    group: "mode",
    when: (c) => (c.state.trimMode === "cut" ? AVAILABLE : HIDDEN),
    run: (e) => e.store.stopCutting(),
  },
];
