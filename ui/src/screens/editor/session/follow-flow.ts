// Following a subject as the store runs it: pin a moment, draw the subjects,
// track them over a stretch of the recording, and write what comes back into
// the clip as one follow edit.
import type { TrackingAsk } from "@/lib/bridge/contract.gen";
import { errorText } from "@/lib/bridge/ipc";
import type { EditorPlatform } from "../host/platform";
import type { EditCommand } from "../model/change";
import type { ClipDocument, StartEnd } from "../model/document";
import {
  followFromTracking,
  frameStartMs,
  NO_BOX_INSIDE_STRETCH,
  reachMs,
  stretchFor,
  type StoredTracking,
  type SubjectDraft,
  subjectsToTrack,
} from "../model/follow-rules";

export type FollowMode = "idle" | "choosing" | "tracking";

export interface SubjectFollow {
  mode: FollowMode;
  /** The pinned moment of the recording, at the start of its frame. */
  pinMs: number | null;
  draft: SubjectDraft[];
  selected: string | null;
  beforeMs: number;
  afterMs: number;
  /** Whether the stretch may reach outside the clip's span. */
  fit: boolean;
  progress: number | null;
  failure: string | null;
  /** Whether the preview shows what is followed. */
  indicator: boolean;
}

export const FIRST_REACH_MS = 5000;

export const IDLE_FOLLOW: SubjectFollow = {
  mode: "idle",
  pinMs: null,
  draft: [],
  selected: null,
  beforeMs: FIRST_REACH_MS,
  afterMs: FIRST_REACH_MS,
  fit: false,
  progress: null,
  failure: null,
  indicator: true,
};

/** What the flow needs of its store. */
export interface FollowFlowHost {
  view: () => ClipDocument;
  preparing: () => boolean;
  run: (edit: EditCommand) => void;
  /** Publishes the store's next snapshot. */
  changed: () => void;
  following: EditorPlatform["following"];
}

const askOf = (subjects: readonly SubjectDraft[], stretch: StartEnd): TrackingAsk => ({
  range: { start_ms: stretch.start, end_ms: stretch.end },
  targets: subjects.map((subject) => ({
    kind: subject.kind,
    anchors: subject.anchors.map(({ sourceMs, area, corrected }) => ({ source_ms: sourceMs, ...area, corrected })),
  })),
});

export class FollowFlow {
  private state: SubjectFollow = IDLE_FOLLOW;
  /** Raised by every tracking and on closing, so an overtaken answer is dropped. */
  private tracked = 0;
  private stopping: AbortController | null = null;
  private readonly answers = new Map<string, Promise<StoredTracking>>();

  constructor(private readonly host: FollowFlowHost) {}

  get current(): SubjectFollow {
    return this.state;
  }

  private set(change: Partial<SubjectFollow>) {
    this.state = { ...this.state, ...change };
    this.host.changed();
  }

  private frameStart(atMs: number) {
    return frameStartMs(atMs, this.host.view().source.frameRate);
  }

  pin(atMs: number, selected: string | null = null) {
    if (this.state.mode === "tracking") return;
    const draft = (this.host.view().follow?.targets ?? []).map(({ track: _key, ...target }) => ({
      ...target,
      label: target.label ?? "",
    }));
    this.set({ mode: "choosing", pinMs: this.frameStart(atMs), fit: false, draft, selected, progress: null, failure: null });
  }

  movePin(atMs: number) {
    if (this.state.mode === "choosing") this.set({ pinMs: this.frameStart(atMs) });
  }

  choose(draft: SubjectDraft[], selected: string | null) {
    if (this.state.mode === "choosing") this.set({ draft, selected });
  }

  reachAround(beforeMs: number, afterMs: number, fit: boolean) {
    this.set({ beforeMs: reachMs(beforeMs), afterMs: reachMs(afterMs), fit });
  }

  showIndicator(on: boolean) {
    this.set({ indicator: on });
  }

  stopChoosing() {
    if (this.state.mode === "choosing") this.set({ mode: "idle", failure: null });
  }

  stretchFor(pinMs: number): StartEnd {
    const { source, follow } = this.host.view();
    const { beforeMs, afterMs, fit } = this.state;
    return stretchFor(
      { pinMs, beforeMs, afterMs, fit },
      {
        recordingMs: source.durationMs,
        span: { start: source.spanStartMs, end: source.spanEndMs },
        followed: follow?.range ?? null,
      },
    );
  }

  async track() {
    const { mode, pinMs, draft, fit } = this.state;
    if (mode !== "choosing" || pinMs === null || this.host.preparing()) return;
    const stretch = this.stretchFor(pinMs);
    const subjects = subjectsToTrack(draft, stretch);
    if (subjects.length === 0) {
      this.set({ failure: NO_BOX_INSIDE_STRETCH });
      return;
    }
    const call = ++this.tracked;
    const stopping = new AbortController();
    this.stopping = stopping;
    this.set({ mode: "tracking", progress: 0, failure: null });
    try {
      const { tracks } = await this.host.following.track(askOf(subjects, stretch), {
        onProgress: (fraction) => {
          if (call === this.tracked && this.state.mode === "tracking") this.set({ progress: fraction });
        },
        signal: stopping.signal,
      });
      if (call !== this.tracked) return;
      if (stopping.signal.aborted) {
        this.set({ mode: "choosing", progress: null, failure: null });
        return;
      }
      const view = this.host.view();
      const automatic = view.frame.manual?.automatic ?? view.frame.layout;
      const edit = followFromTracking({ subjects, stretch, fit }, tracks, view.follow, automatic);
      this.set({ mode: "idle", draft: [], selected: null, progress: null, failure: null });
      this.host.run(edit);
    } catch (failure) {
      if (call !== this.tracked) return;
      this.set({ mode: "choosing", progress: null, failure: stopping.signal.aborted ? null : errorText(failure) });
    } finally {
      if (this.stopping === stopping) this.stopping = null;
    }
  }

  cancel() {
    this.stopping?.abort();
  }

  /** One request per key, shared by every asker; a failed one is asked again next time. */
  trackOf(key: string): Promise<StoredTracking> {
    const known = this.answers.get(key);
    if (known) return known;
    const asked = this.host.following.trackOf(key) as Promise<StoredTracking>;
    this.answers.set(key, asked);
    asked.catch(() => {
      if (this.answers.get(key) === asked) this.answers.delete(key);
    });
    return asked;
  }

  /** Answers of a tracking still running are dropped once the clip closes. */
  dispose() {
    this.tracked++;
  }
}
