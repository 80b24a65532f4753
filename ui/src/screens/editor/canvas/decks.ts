// The two video decks under the stage. Paused, they show the playhead's moment:
// the live deck the piece at the playhead, the other the piece leaving during a
// transition or the next piece, cued. Playing, the live deck carries the
// playhead across pieces, handing over to the other deck at each cut.
import { keptByOwner, RESTARTS, STILL_MS } from "@/lib/stalled-players";
import { clipTimeOfFile, fileTimeOf, type Piece } from "../model/timeline";
import type { Playback, PlaybackState } from "../session/playback";
import { assignDecks, deckPlan, deckRate, type DeckHolds, type DeckSlot, END_MS, loopTurn } from "./deck-plan";

/** Further than this from where a paused deck should be, it is sent there. */
const PAUSED_STEP_MS = 1;
/** While playing, a jump made elsewhere further than this restarts the decks from there. */
const PLAYING_STEP_MS = 40;
/** A live deck whose time has not moved for this long is stalled. */
const STALL_MS = 100;
/** Past this long without a new frame, the playhead waits for the picture. */
const FRAME_WAIT_MS = 250;
/** A deck that shows no frame this long after it was sent somewhere is followed by the time it tells. */
const NO_FRAME_MS = 1000;
/** Once this far on from where it was loaded again, the live deck has come free. */
const MOVED_ON_MS = 1000;
/** How much of each new reading of a deck's lead goes into the one kept: enough readings to even out the frames' steps. */
const LEAD_SMOOTHING = 1 / 16;

/** The frame a deck shows last: its time in the file, and the moment it came on screen. */
interface ShownFrame {
  fileMs: number;
  at: number;
}

/** A piece, and where in its file a deck is to show it. */
interface DeckTarget {
  piece: Piece;
  fileMs: number;
}

export interface DecksShown {
  holds: DeckHolds;
  live: DeckSlot;
  stalled: boolean;
  /** The live deck cannot play its file. */
  failed: boolean;
}

export interface DeckTimeline {
  pieces: readonly Piece[];
  /** The file each piece plays, or null when it is not here. */
  sourceOf: (piece: Piece) => string | null;
  /** A still picture shows on the stage for its piece's length; the decks only keep its time. */
  isStill: (piece: Piece) => boolean;
  lengthMs: number;
  /** In to Out, where looping plays. */
  loop: { start: number; end: number };
}

export class Decks {
  private timeline: DeckTimeline = {
    pieces: [],
    sourceOf: () => null,
    isStill: () => false,
    lengthMs: 0,
    loop: { start: 0, end: 0 },
  };
  private holds: DeckHolds = [null, null];
  private live: DeckSlot = 0;
  private readonly loaded: [string | null, string | null] = [null, null];
  private readonly failed: [boolean, boolean] = [false, false];
  private frameRequest = 0;
  private readonly shownFrames: [ShownFrame | null, ShownFrame | null] = [null, null];
  private readonly frameWatches: [number, number] = [0, 0];
  /** When each deck was last sent somewhere, from which its first frame is awaited. */
  private readonly sentAt: [number, number] = [0, 0];
  /** How far the live deck's own time runs ahead of its picture, in milliseconds; null until measured. */
  private lead: number | null = null;
  /** Where each deck loading again after a jump is to go once it has loaded. */
  private readonly reloading: [DeckTarget | null, DeckTarget | null] = [null, null];
  /** The playhead as the decks last set it while playing. */
  private driven = 0;
  private stalled = false;
  private lastMove = { fileMs: -1, at: 0 };
  /** Loads of the live deck for one stall, and where the last one sent it. */
  private recovered = { times: 0, fileMs: 0 };
  /** While a still piece is live: its time and the moment it was there, from which its time runs on. */
  private stillClock = { fileMs: 0, at: 0 };
  private readonly stop: () => void;
  private readonly listeners = new Set<(shown: DecksShown) => void>();

  constructor(
    private readonly videos: readonly [HTMLVideoElement, HTMLVideoElement],
    private readonly playback: Playback,
  ) {
    videos.forEach((video, slot) => {
      keptByOwner(video);
      video.onerror = () => this.fail(slot as DeckSlot);
      this.watchFrames(slot as DeckSlot);
    });
    this.stop = playback.subscribe((state) => this.follow(state));
  }

  subscribe(listener: (shown: DecksShown) => void) {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private current: DecksShown = { holds: this.holds, live: this.live, stalled: false, failed: false };

  /** The same object until something shown changes. */
  get shown(): DecksShown {
    return this.current;
  }

  setTimeline(timeline: DeckTimeline) {
    this.timeline = timeline;
    // Pieces that changed are loaded afresh.
    this.holds = [null, null];
    this.follow(this.playback.state);
  }

  dispose() {
    this.stop();
    this.halt();
    this.videos.forEach((video, slot) => {
      video.onerror = null;
      video.pause();
      if (framesReported(video)) video.cancelVideoFrameCallback(this.frameWatches[slot]);
    });
  }

  /**
   * How far the time the live deck tells runs ahead of the picture it shows. A player whose sound goes
   * through the page's audio graph may tell the time of the sound it has handed on, well ahead of what
   * is seen and heard; the other players in that graph run ahead alike.
   */
  get reportedAheadMs(): number {
    return this.lead ?? 0;
  }

  private watchFrames(slot: DeckSlot) {
    const video = this.videos[slot];
    if (!framesReported(video)) return;
    const shown = (now: number, frame: VideoFrameCallbackMetadata) => {
      this.frameWatches[slot] = video.requestVideoFrameCallback(shown);
      // A frame shown while the deck seeks is one from before.
      if (!video.seeking) this.shownFrames[slot] = { fileMs: frame.mediaTime * 1000, at: now };
    };
    this.frameWatches[slot] = video.requestVideoFrameCallback(shown);
  }

  /** Where the deck's picture is in its file at `now`: its last frame, run on by the clock until the next one is due. */
  private pictureTime(slot: DeckSlot, now: number, rate: number, placedMs: number): number {
    const video = this.videos[slot];
    const told = video.currentTime * 1000;
    if (!framesReported(video)) return told;
    const frame = this.shownFrames[slot];
    // Until its first frame from where it was sent, the picture stays.
    if (!frame) return now - this.sentAt[slot] < NO_FRAME_MS ? placedMs : told;
    const pictureMs = frame.fileMs + Math.min(Math.max(0, now - frame.at), FRAME_WAIT_MS) * rate;
    const reading = told - pictureMs;
    this.lead = this.lead === null ? reading : this.lead + (reading - this.lead) * LEAD_SMOOTHING;
    return pictureMs;
  }

  private publish() {
    const shown = { holds: this.holds, live: this.live, stalled: this.stalled, failed: this.failed[this.live] };
    this.current = shown;
    for (const listener of this.listeners) listener(shown);
  }

  private fail(slot: DeckSlot) {
    this.failed[slot] = true;
    this.reloading[slot] = null;
    if (slot === this.live && this.playback.state.playing) this.playback.pause();
    this.publish();
  }

  /** Lays the plan at t on the decks; answers whether the live deck changed piece without carrying it. */
  private arrange(t: number, state: PlaybackState): boolean {
    const plan = deckPlan(this.timeline.pieces, t);
    const before = this.holds[this.live];
    const { live, holds } = assignDecks(this.holds, this.live, plan);
    const handedOver = live !== this.live || (holds[live] !== before && this.loaded[live] !== this.urlOf(holds[live]));
    const changed = live !== this.live || holds[0] !== this.holds[0] || holds[1] !== this.holds[1];
    this.live = live;
    this.holds = holds;
    holds.forEach((piece, slot) => {
      const video = this.videos[slot];
      if (piece && this.timeline.isStill(piece)) {
        if (!video.paused) video.pause();
        return;
      }
      this.load(slot as DeckSlot, piece);
      if (!piece) return;
      video.playbackRate = deckRate(state.rate, state.shuttle, piece.speed);
      const leaving = plan.transition !== null && slot !== live;
      if (!state.playing) {
        if (!video.paused) video.pause();
        this.place(slot as DeckSlot, slot === live || leaving ? fileTimeOf(piece, t) : piece.fromMs, PAUSED_STEP_MS);
      } else if (slot !== live && !leaving) {
        // Cued: paused at its start, ready for the hand-over.
        if (!video.paused) video.pause();
        this.place(slot as DeckSlot, piece.fromMs, PAUSED_STEP_MS);
      }
    });
    if (changed) this.publish();
    return handedOver;
  }

  private urlOf(piece: Piece | null): string | null {
    return piece && this.timeline.sourceOf(piece);
  }

  private load(slot: DeckSlot, piece: Piece | null) {
    const url = this.urlOf(piece);
    if (url === null || url === this.loaded[slot]) return;
    this.loaded[slot] = url;
    this.failed[slot] = false;
    this.videos[slot].src = url;
    this.forgetPicture(slot);
  }

  private place(slot: DeckSlot, fileMs: number, stepMs: number) {
    const video = this.videos[slot];
    if (Math.abs(video.currentTime * 1000 - fileMs) <= stepMs) return;
    video.currentTime = fileMs / 1000;
    this.forgetPicture(slot);
  }

  /** The deck is sent elsewhere, or starts to play: its next frame is where its picture is. */
  private forgetPicture(slot: DeckSlot) {
    this.shownFrames[slot] = null;
    this.sentAt[slot] = performance.now();
  }

  private follow(state: PlaybackState) {
    if (!state.playing) {
      this.halt();
      this.setStalled(false);
      this.arrange(state.playhead, state);
      return;
    }
    for (const [slot, piece] of this.holds.entries()) {
      if (piece) this.videos[slot].playbackRate = deckRate(state.rate, state.shuttle, piece.speed);
    }
    if (this.frameRequest !== 0 && Math.abs(state.playhead - this.driven) > PLAYING_STEP_MS) this.halt();
    if (this.frameRequest === 0) this.start(state.playhead);
  }

  private halt() {
    cancelAnimationFrame(this.frameRequest);
    this.frameRequest = 0;
  }

  private moveTo(t: number) {
    this.driven = t;
    this.playback.seek(t);
  }

  private setStalled(stalled: boolean) {
    if (stalled === this.stalled) return;
    this.stalled = stalled;
    this.publish();
  }

  private playLive() {
    const video = this.videos[this.live];
    const piece = this.holds[this.live];
    if (!piece || this.failed[this.live]) return;
    if (this.timeline.isStill(piece)) {
      this.stillClock = { fileMs: fileTimeOf(piece, this.driven), at: performance.now() };
      return;
    }
    const fileMs = fileTimeOf(piece, this.driven);
    const slot = this.live;
    // A deck loading again goes where the latest jump sends it once it has loaded.
    if (this.reloading[slot]) {
      this.reloading[slot] = { piece, fileMs };
      return;
    }
    // WebKitGTK's player sent elsewhere while it plays can lose its clock: it freezes, or runs on to
    // its end. One loaded afresh does not, so a playing deck jumps by loading its file again.
    if (!video.paused && Math.abs(video.currentTime * 1000 - fileMs) > PAUSED_STEP_MS) {
      this.reload(slot, { piece, fileMs });
      return;
    }
    this.place(this.live, fileMs, PAUSED_STEP_MS);
    // The frame it shows while it waits holds until playing brings the next one.
    this.forgetPicture(this.live);
    this.resume(video);
  }

  /** Loads the deck's file again, to go to `target` once loaded. */
  private reload(slot: DeckSlot, target: DeckTarget) {
    const video = this.videos[slot];
    this.reloading[slot] = target;
    video.addEventListener("loadedmetadata", () => this.reloaded(slot), { once: true });
    video.load();
    this.forgetPicture(slot);
  }

  /** The live deck stood still while it plays: loaded again and sent to the playhead, where its picture stands. */
  private recover(now: number) {
    const slot = this.live;
    const piece = this.holds[slot];
    if (!piece || this.reloading[slot] || this.failed[slot]) return;
    if (this.recovered.times === RESTARTS) return;
    const fileMs = fileTimeOf(piece, this.driven);
    console.warn(`The preview's deck stood still at ${fileMs / 1000} s while playing; loading it again`);
    this.recovered = { times: this.recovered.times + 1, fileMs };
    this.lastMove = { fileMs: -1, at: now };
    this.reload(slot, { piece, fileMs });
  }

  private reloaded(slot: DeckSlot) {
    const target = this.reloading[slot];
    this.reloading[slot] = null;
    // Paused meanwhile, or sent on to another piece, it stays where that put it.
    if (!target || !this.playback.state.playing || this.live !== slot || this.holds[slot] !== target.piece) return;
    const video = this.videos[slot];
    const { rate, shuttle } = this.playback.state;
    video.playbackRate = deckRate(rate, shuttle, target.piece.speed);
    this.place(slot, target.fileMs, PAUSED_STEP_MS);
    this.resume(video);
  }

  private resume(video: HTMLVideoElement) {
    video.play().catch((failure: unknown) => {
      // A play cut short by a pause or another file is no refusal; only a refusal of the live deck pauses.
      if (failure instanceof DOMException && failure.name === "AbortError") return;
      if (this.videos[this.live] === video && !video.error && video.paused && this.playback.state.playing) {
        console.warn("The preview's deck refused to play; pausing the preview", failure);
        this.playback.pause();
      }
    });
  }

  private start(playhead: number) {
    const { loop, lengthMs } = this.timeline;
    const turn = this.playback.state.loop ? loopTurn(loop, lengthMs) : null;
    const from = playhead >= lengthMs - END_MS ? (turn !== null ? loop.start : 0) : playhead;
    this.driven = from;
    if (from !== playhead) this.playback.seek(from);
    this.arrange(from, this.playback.state);
    this.playLive();
    const step = (now: number) => {
      this.frameRequest = requestAnimationFrame(step);
      const state = this.playback.state;
      const piece = this.holds[this.live];
      if (!piece) return;
      const video = this.videos[this.live];
      const still = this.timeline.isStill(piece);
      const rate = deckRate(state.rate, state.shuttle, piece.speed);
      const fileMs = still
        ? this.stillClock.fileMs + Math.max(0, now - this.stillClock.at) * rate
        : this.pictureTime(this.live, now, rate, fileTimeOf(piece, this.driven));
      // Whether the deck moves on is what it tells, which goes on while a frame is shown for longer.
      const movedMs = still ? fileMs : video.currentTime * 1000;
      const reloading = this.reloading[this.live] !== null;
      if (movedMs !== this.lastMove.fileMs || reloading) {
        this.lastMove = { fileMs: movedMs, at: now };
        if (!reloading && Math.abs(movedMs - this.recovered.fileMs) > MOVED_ON_MS) this.recovered.times = 0;
      }
      this.setStalled(!still && (video.readyState < 3 || now - this.lastMove.at > STALL_MS));
      // Its time stands, or runs on while its picture stays; a busy machine may take seconds to load it
      // again, so each load for one stall waits twice as long.
      const allowance = STILL_MS * 2 ** this.recovered.times;
      const frame = this.shownFrames[this.live];
      const frozen = frame !== null && now - frame.at > allowance;
      if (!still && (now - this.lastMove.at > allowance || frozen)) this.recover(now);
      const t = Math.max(piece.clip.start, clipTimeOfFile(piece, fileMs));
      const looping = state.loop ? loopTurn(this.timeline.loop, this.timeline.lengthMs) : null;
      if (looping !== null && t >= looping && this.driven < looping) {
        this.moveTo(this.timeline.loop.start);
        this.handOver(this.timeline.loop.start, true);
        return;
      }
      if (t >= this.timeline.lengthMs - END_MS && t >= piece.clip.end - END_MS) {
        this.moveTo(this.timeline.lengthMs);
        this.playback.pause();
        return;
      }
      this.moveTo(t);
      this.handOver(t, false);
    };
    this.frameRequest = requestAnimationFrame(step);
  }

  /** Follows the plan while playing: a new live piece starts, and a deck no longer shown stops. */
  private handOver(t: number, jumped: boolean) {
    const wasLive = this.live;
    const handedOver = this.arrange(t, this.playback.state);
    if (handedOver || jumped) this.playLive();
    else if (this.live !== wasLive) this.playLive();
    const other = this.live === 0 ? 1 : 0;
    const leaving = deckPlan(this.timeline.pieces, t).transition !== null;
    if (!leaving && !this.videos[other].paused) this.videos[other].pause();
  }
}

/** Whether the player tells which frame it shows (not every browser, nor a test's stand-in). */
function framesReported(video: HTMLVideoElement): boolean {
  return typeof video.requestVideoFrameCallback === "function";
}
