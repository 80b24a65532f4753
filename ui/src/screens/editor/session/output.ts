// What the clip becomes: renders, the exact preview and exports, each followed by its progress.
import { errorText } from "@/lib/bridge/ipc";
import { type Exported } from "../host/platform";
import type { ClipDocument } from "../model/document";
import { clipDuration, type EditorView } from "../model/editor-view";
import { shownExportRange, storedExportRange } from "../model/timeline-ranges";
import {
  type Busy,
  type ExportRange,
  RENDER_WATCH_MS,
  SAVE_BEFORE_EXPORT,
  type Snapshot,
  type StorePlatform,
} from "./store-types";

/** What the output needs of its store. */
export interface OutputHost {
  platform: Pick<StorePlatform, "render" | "renderPreview" | "followRender" | "runningOutput" | "exportSelection">;
  document: () => ClipDocument;
  view: () => EditorView;
  /** Sends what is pending; true once the edits made so far have landed, whatever comes after. */
  whenLanded: () => Promise<boolean>;
  /** Whether every edit has been saved. */
  saved: () => boolean;
  /** Whether a sent change is being followed, which reads the document already. */
  landing: () => boolean;
  read: () => Promise<unknown>;
  exportChoice: () => string | null;
  changed: () => void;
  closed: () => boolean;
}

export type OutputShown = Pick<
  Snapshot,
  | "busy"
  | "renderFailure"
  | "renderProgress"
  | "exactPreview"
  | "exactPreviewFailure"
  | "exactPreviewShown"
  | "exportRange"
  | "exportFailure"
  | "exportProgress"
  | "exported"
>;

export class Output {
  private busy: Busy = null;
  private renderFailure: string | null = null;
  private exactPreview: Snapshot["exactPreview"] = null;
  private exactPreviewFailure: string | null = null;
  private exactPreviewShown = false;
  private storedRange: ExportRange | null = null;
  private exportFailure: string | null = null;
  private exported: Exported | null = null;
  private renderWatch: ReturnType<typeof setInterval> | null = null;
  /** Raised whenever progress following starts or stops. */
  private follows = 0;
  private followed: number | null = null;
  private stopFollowing: (() => void) | null = null;

  constructor(private readonly host: OutputHost) {}

  get exporting(): boolean {
    return this.busy === "exporting";
  }

  shown(): OutputShown {
    const render = this.host.document().render;
    const rendering = this.busy === "rendering" || render.working;
    return {
      busy: this.busy,
      renderFailure: this.renderFailure,
      renderProgress:
        this.busy === "previewing"
          ? this.followed
          : rendering
            ? ((this.busy === "rendering" ? this.followed : null) ?? render.progress)
            : null,
      exactPreview: this.exactPreview,
      exactPreviewFailure: this.exactPreviewFailure,
      exactPreviewShown: this.exactPreviewShown,
      exportRange: this.exportRange(),
      exportFailure: this.exportFailure,
      exportProgress: this.busy === "exporting" ? this.followed : null,
      exported: this.exported,
    };
  }

  private exportRange(): ExportRange {
    return shownExportRange(this.storedRange, clipDuration(this.host.view()));
  }

  private follow() {
    const follow = ++this.follows;
    this.followed = null;
    this.stopFollowing?.();
    this.stopFollowing = this.host.platform.followRender((fraction) => {
      if (follow !== this.follows || this.host.closed()) return;
      this.followed = fraction;
      this.host.changed();
    });
  }

  private stopFollow() {
    this.follows++;
    this.stopFollowing?.();
    this.stopFollowing = null;
    this.followed = null;
  }

  private async whenLanded(): Promise<boolean> {
    return (await this.host.whenLanded()) && !this.host.closed();
  }

  async render() {
    if (this.busy) return;
    if (!(await this.whenLanded()) || this.busy) return;
    this.busy = "rendering";
    this.renderFailure = null;
    this.follow();
    this.host.changed();
    try {
      await this.host.platform.render();
      await this.host.read();
    } catch (failure) {
      this.renderFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  async previewExactly() {
    if (this.busy || !this.host.document().capabilities.canPreview) return;
    if (!(await this.whenLanded()) || this.busy) return;
    this.busy = "previewing";
    this.exactPreviewFailure = null;
    this.exactPreviewShown = true;
    this.follow();
    this.host.changed();
    try {
      this.exactPreview = { url: await this.host.platform.renderPreview(), madeAt: Date.now() };
    } catch (failure) {
      this.exactPreview = null;
      this.exactPreviewFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  closeExactPreview() {
    this.exactPreviewShown = false;
    if (this.busy !== "previewing") {
      this.exactPreview = null;
      this.exactPreviewFailure = null;
    }
    this.host.changed();
  }

  selectExportRange(range: ExportRange) {
    if (this.busy === "exporting") return;
    this.storedRange = storedExportRange(range, clipDuration(this.host.view()));
    this.exportFailure = null;
    this.host.changed();
  }

  async exportSelection() {
    const document = this.host.document();
    if (this.busy || document.preparing || !document.capabilities.rerenderable) return;
    if (!this.host.saved()) {
      this.exportFailure = SAVE_BEFORE_EXPORT;
      this.host.changed();
      return;
    }
    this.busy = "exporting";
    this.exportFailure = null;
    this.exported = null;
    this.follow();
    this.host.changed();
    try {
      this.exported = await this.host.platform.exportSelection(this.exportRange(), this.host.exportChoice());
    } catch (failure) {
      this.exportFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  /** Takes up a render or an export of this clip that was running when the editor opened, until it ends. */
  async takeUpRunning() {
    const running = await this.host.platform.runningOutput().catch(() => null);
    if (!running || this.busy || this.host.closed()) return;
    this.busy = running.kind === "render" ? "rendering" : "exporting";
    this.follow();
    this.followed = running.fraction;
    this.host.changed();
    try {
      const exported = await running.ended;
      if (this.host.closed()) return;
      if (running.kind === "export") this.exported = exported;
      else await this.host.read();
    } catch (failure) {
      if (running.kind === "export") this.exportFailure = errorText(failure);
      else this.renderFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  private endBusy() {
    this.busy = null;
    this.stopFollow();
    this.host.changed();
  }

  /** While the engine renders this clip, the document is read every few seconds for its progress. */
  watchRender() {
    const document = this.host.document();
    const wanted = !this.host.closed() && !document.preparing && document.render.working;
    if (wanted && this.renderWatch === null) {
      this.renderWatch = setInterval(() => {
        if (!this.host.landing()) void this.host.read();
      }, RENDER_WATCH_MS);
    } else if (!wanted && this.renderWatch !== null) {
      clearInterval(this.renderWatch);
      this.renderWatch = null;
    }
  }

  /** Stops following progress; called once the store is closed. */
  dispose() {
    this.stopFollow();
    this.watchRender();
  }
}
