// Where the editor's player stands, shared by the commands, the transport bar
// and the store; the panels attach the video decks and the sound to it.

export interface PlaybackState {
  /** Milliseconds of the clip. */
  playhead: number;
  playing: boolean;
  rate: number;
  /** Steps of shuttle speed: negative plays backwards, 0 is none. */
  shuttle: number;
  loop: boolean;
  volume: number;
  muted: boolean;
}

type Listener = (state: PlaybackState) => void;

export class Playback {
  private current: PlaybackState;
  private lengthMs = 0;
  private readonly listeners = new Set<Listener>();

  constructor(settings: Pick<PlaybackState, "rate" | "loop" | "volume" | "muted">) {
    this.current = { playhead: 0, playing: false, shuttle: 0, ...settings };
  }

  get state(): PlaybackState {
    return this.current;
  }

  subscribe(listener: Listener) {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** The clip's length bounds the playhead; a shorter clip pulls it back. */
  setLength(lengthMs: number) {
    this.lengthMs = Math.max(0, lengthMs);
    if (this.current.playhead > this.lengthMs) this.seek(this.lengthMs);
  }

  seek(ms: number) {
    this.update({ playhead: Math.min(this.lengthMs, Math.max(0, Number.isFinite(ms) ? ms : 0)) });
  }

  play() {
    // Playing from the very end starts again from the start.
    this.update({ playing: true, ...(this.current.playhead >= this.lengthMs ? { playhead: 0 } : {}) });
  }

  pause() {
    this.update({ playing: false, shuttle: 0 });
  }

  set(settings: Partial<Pick<PlaybackState, "rate" | "shuttle" | "loop" | "volume" | "muted">>) {
    this.update(settings);
  }

  private update(change: Partial<PlaybackState>) {
    const next = { ...this.current, ...change };
    if (Object.entries(next).every(([key, value]) => this.current[key as keyof PlaybackState] === value)) return;
    this.current = next;
    for (const listener of this.listeners) listener(next);
  }
}
