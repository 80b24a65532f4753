// The video deck that plays the recording under the stage: it follows the
// playhead while paused, and while playing it carries the playhead itself,
// across pieces, on the one player.
import { continues, fileTimeOf, clipTimeOfFile, nextPiece, type Piece, pieceAt } from "../model/timeline";
import type { Playback, PlaybackState } from "../session/playback";

/** Closer than this, the deck is where the playhead is and is not sent there again. */
const IN_STEP_MS = 40;

export class Deck {
  private pieces: readonly Piece[] = [];
  private frameRequest = 0;
  /** The playhead as the deck last set it while playing. */
  private driven = 0;
  private audio: { context: AudioContext; analyser: AnalyserNode } | null = null;
  private readonly stop: () => void;

  constructor(
    private readonly video: HTMLVideoElement,
    private readonly playback: Playback,
    private readonly onAnalyser: (analyser: AnalyserNode) => void,
  ) {
    this.stop = playback.subscribe((state) => this.follow(state));
  }

  setPieces(pieces: readonly Piece[]) {
    this.pieces = pieces;
    this.follow(this.playback.state);
  }

  dispose() {
    this.stop();
    this.halt();
    this.video.pause();
    void this.audio?.context.close();
  }

  /** The recording piece at the playhead; the deck shows nothing of other media. */
  private recordingPieceAt(t: number): Piece | null {
    const piece = pieceAt(this.pieces, t);
    return piece && piece.media === null ? piece : null;
  }

  private follow(state: PlaybackState) {
    const { video } = this;
    video.volume = Math.min(1, Math.max(0, state.volume));
    video.muted = state.muted;
    const piece = this.recordingPieceAt(state.playhead);
    if (!state.playing) {
      this.halt();
      if (!video.paused) video.pause();
      if (piece) this.place(fileTimeOf(piece, state.playhead));
      return;
    }
    if (piece) video.playbackRate = state.rate * piece.speed;
    // A jump made elsewhere while playing, such as a click on the timeline, starts the deck again from there.
    if (this.frameRequest !== 0 && Math.abs(state.playhead - this.driven) > IN_STEP_MS) this.halt();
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

  private place(fileMs: number) {
    if (Math.abs(this.video.currentTime * 1000 - fileMs) > IN_STEP_MS) this.video.currentTime = fileMs / 1000;
  }

  private start(playhead: number) {
    this.driven = playhead;
    const piece = this.recordingPieceAt(playhead);
    if (piece) this.place(fileTimeOf(piece, playhead));
    this.listen();
    this.video.play().catch(() => this.playback.pause());
    let carried = piece;
    const step = () => {
      this.frameRequest = requestAnimationFrame(step);
      const current = carried ?? this.recordingPieceAt(this.playback.state.playhead);
      if (!current) return;
      const t = clipTimeOfFile(current, this.video.currentTime * 1000);
      if (t < current.clip.end) {
        carried = current;
        this.moveTo(t);
        return;
      }
      const next = nextPiece(this.pieces, current);
      if (!next) {
        this.moveTo(current.clip.end);
        if (this.playback.state.loop) this.restart();
        else this.playback.pause();
        return;
      }
      // A piece that plays on from this one needs no jump; any other starts where its file part starts.
      if (!continues(current, next)) this.video.currentTime = next.fromMs / 1000;
      this.video.playbackRate = this.playback.state.rate * next.speed;
      carried = next;
      this.moveTo(next.clip.start);
    };
    this.frameRequest = requestAnimationFrame(step);
  }

  private restart() {
    this.halt();
    // Moving the playhead usually starts the deck again through `follow`; at 0 already it does not.
    this.moveTo(0);
    if (this.frameRequest === 0) this.start(0);
  }

  /** The deck's sound runs through an analyser for the level meter; made on the first play, a user's gesture. */
  private listen() {
    if (this.audio) {
      void this.audio.context.resume();
      return;
    }
    const context = new AudioContext();
    const analyser = context.createAnalyser();
    analyser.fftSize = 1024;
    context.createMediaElementSource(this.video).connect(analyser).connect(context.destination);
    this.audio = { context, analyser };
    this.onAnalyser(analyser);
  }
}
