// Playing, stepping and jumping the playhead.
import { clipLength } from "../model/sequence";
import { clamp, snapToFrame } from "../model/timecode";
import { frameMs, frameRateOf } from "./rules";
import { AVAILABLE, disabled, type Command, type CommandContext } from "./types";

function seekBy(delta: (c: CommandContext) => number) {
  return (e: Parameters<Command["run"]>[0], c: CommandContext) => {
    e.playback.seek(clamp(snapToFrame(c.playheadMs + delta(c), frameRateOf(c)), 0, clipLength(c.clips)));
  };
}

function step(id: string, label: string, delta: (c: CommandContext) => number): Command {
  return { id, label, category: "Playback", when: () => AVAILABLE, run: seekBy(delta) };
}

function editPoints(c: CommandContext): number[] {
  const points = [0, clipLength(c.clips), ...c.clips.flatMap((clip) => [clip.timelineStartMs, clip.timelineEndMs])].map(
    Math.round,
  );
  return [...new Set(points)].sort((a, b) => a - b);
}

const markerTimes = (c: CommandContext) => [...c.state.view.markers.map((m) => m.atMs)].sort((a, b) => a - b);

// Within half a frame of the playhead counts as being there already.
const before = (points: number[], c: CommandContext) => points.filter((p) => p < c.playheadMs - frameMs(c) / 2).at(-1);
const after = (points: number[], c: CommandContext) => points.find((p) => p > c.playheadMs + frameMs(c) / 2);

function jump(
  id: string,
  label: string,
  points: (c: CommandContext) => number[],
  pick: typeof before,
  none: string,
  category: Command["category"] = "Navigation",
): Command {
  return {
    id,
    label,
    category,
    when: (c) => (pick(points(c), c) === undefined ? disabled(none) : AVAILABLE),
    run: (e, c) => {
      const to = pick(points(c), c);
      if (to !== undefined) e.playback.seek(to);
    },
  };
}

const RATES = [0.5, 0.75, 1, 1.25, 1.5, 2];

export const PLAYBACK_COMMANDS: readonly Command[] = [
  {
    id: "playback.toggle",
    label: (c) => (c.playing ? "Pause" : "Play"),
    category: "Playback",
    menus: ["canvas"],
    group: "playback",
    when: () => AVAILABLE,
    run: (e, c) => (c.playing ? e.playback.pause() : e.playback.play()),
  },
  {
    id: "playback.play",
    label: "Start playing",
    category: "Playback",
    when: (c) => (c.playing ? disabled("Already playing.") : AVAILABLE),
    run: (e) => e.playback.play(),
  },
  {
    id: "playback.pause",
    label: "Pause",
    category: "Playback",
    when: (c) => (c.playing ? AVAILABLE : disabled("Not playing.")),
    run: (e) => e.playback.pause(),
  },
  step("playback.jumpBack", "Jump back 5 seconds", () => -5000),
  step("playback.previousFrame", "Previous frame", (c) => -frameMs(c)),
  step("playback.nextFrame", "Next frame", (c) => frameMs(c)),
  step("playback.backSecond", "Back one second", () => -1000),
  step("playback.forwardSecond", "Forward one second", () => 1000),
  { id: "playback.toStart", label: "Go to start", category: "Playback", when: () => AVAILABLE, run: (e) => e.playback.seek(0) },
  {
    id: "playback.toEnd",
    label: "Go to end",
    category: "Playback",
    when: () => AVAILABLE,
    run: (e, c) => e.playback.seek(clipLength(c.clips)),
  },
  jump("navigation.previousEditPoint", "Previous edit point", editPoints, before, "Already at the start."),
  jump("navigation.nextEditPoint", "Next edit point", editPoints, after, "Already at the end."),
  jump("navigation.previousMarker", "Previous marker", markerTimes, before, "There is no marker before the playhead."),
  jump("navigation.nextMarker", "Next marker", markerTimes, after, "There is no marker after the playhead."),
  {
    id: "playback.shuttle",
    label: (c) => (c.playing ? "Play faster" : "Play, faster each press"),
    category: "Playback",
    when: () => AVAILABLE,
    run: (e, c) => (c.playing ? e.playback.set({ shuttle: e.playback.state.shuttle + 1 }) : e.playback.play()),
  },
  {
    id: "playback.loop",
    label: "Loop In to Out",
    category: "Playback",
    menus: ["canvas"],
    group: "playback",
    checked: (c) => c.state.looping,
    when: () => AVAILABLE,
    run: (e, c) => e.store.setLooping(!c.state.looping),
  },
  {
    id: "playback.mute",
    label: (c) => (c.state.muted ? "Unmute the preview" : "Mute the preview"),
    category: "Playback",
    when: () => AVAILABLE,
    run: (e, c) => e.store.setMuted(!c.state.muted),
  },
  ...RATES.map((rate): Command => ({
    id: `playback.rate.${rate}`,
    label: `Play at ${rate}×`,
    category: "Playback",
    group: "rate",
    checked: (c) => c.state.playbackRate === rate,
    when: () => AVAILABLE,
    run: (e) => e.store.setPlaybackRate(rate),
  })),
];
