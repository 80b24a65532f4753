// Renders, the exact preview and exports of the clip, and following a subject.
import { clipDuration } from "../model/editor-view";
import { errorText } from "@/lib/bridge/ipc";
import { storedExportRange } from "../model/timeline-ranges";
import { FollowFlow } from "./follow-flow";

import { RENDER_WATCH_MS, SAVE_BEFORE_EXPORT, type ExportRange } from "./store-types";
import { StoreSaving } from "./store-saving";

export abstract class StoreOutput extends StoreSaving {
  // ---- render, exact preview, export

  protected follow() {
    const follow = ++this.follows;
    this.followed = null;
    this.stopFollowing?.();
    this.stopFollowing = this.platform.followRender((fraction) => {
      if (follow !== this.follows || this.disposed) return;
      this.followed = fraction;
      this.publish();
    });
  }

  protected stopFollow() {
    this.follows++;
    this.stopFollowing?.();
    this.stopFollowing = null;
    this.followed = null;
  }

  protected async whenLanded(): Promise<boolean> {
    this.flush();
    return (await this.landed()) && !this.disposed;
  }

  async render() {
    if (this.busy) return;
    if (!(await this.whenLanded()) || this.busy) return;
    this.busy = "rendering";
    this.renderFailure = null;
    this.follow();
    this.publish();
    try {
      await this.platform.render();
      await this.read();
    } catch (failure) {
      this.renderFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  async previewExactly() {
    if (this.busy || !this.document.capabilities.canPreview) return;
    if (!(await this.whenLanded()) || this.busy) return;
    this.busy = "previewing";
    this.exactPreviewFailure = null;
    this.exactPreviewShown = true;
    this.follow();
    this.publish();
    try {
      this.exactPreview = { url: await this.platform.renderPreview(), madeAt: Date.now() };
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
    this.publish();
  }

  selectExportRange(range: ExportRange) {
    if (this.busy === "exporting") return;
    this.storedRange = storedExportRange(range, clipDuration(this.currentView));
    this.exportFailure = null;
    this.publish();
  }

  async exportSelection() {
    if (this.busy || this.document.preparing || !this.document.capabilities.rerenderable) return;
    if (this.save !== "saved") {
      this.exportFailure = SAVE_BEFORE_EXPORT;
      this.publish();
      return;
    }
    this.busy = "exporting";
    this.exportFailure = null;
    this.exported = null;
    this.follow();
    this.publish();
    try {
      this.exported = await this.platform.exportSelection(this.current.exportRange, this.settings.current.exportChoice);
    } catch (failure) {
      this.exportFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  protected endBusy() {
    this.busy = null;
    this.stopFollow();
    this.publish();
  }

  /** While the engine renders this clip, the document is read every few seconds for its progress. */
  protected watchRender() {
    const wanted = !this.disposed && !this.document.preparing && this.document.render.working;
    if (wanted && this.renderWatch === null) {
      this.renderWatch = setInterval(() => {
        if (this.landingPoll === null) void this.read();
      }, RENDER_WATCH_MS);
    } else if (!wanted && this.renderWatch !== null) {
      clearInterval(this.renderWatch);
      this.renderWatch = null;
    }
  }

  // ---- following a subject

  pinSubject(atMs: number, selected: string | null = null) {
    this.subjects.pin(atMs, selected);
  }

  movePin(atMs: number) {
    this.subjects.movePin(atMs);
  }

  chooseSubjects(...asked: Parameters<FollowFlow["choose"]>) {
    this.subjects.choose(...asked);
  }

  reachAround(beforeMs: number, afterMs: number, fit: boolean) {
    this.subjects.reachAround(beforeMs, afterMs, fit);
  }

  showFollowIndicator(on: boolean) {
    this.subjects.showIndicator(on);
  }

  stopChoosing() {
    this.subjects.stopChoosing();
  }

  stretchFor(pinMs: number) {
    return this.subjects.stretchFor(pinMs);
  }

  trackSubject() {
    return this.subjects.track();
  }

  cancelTracking() {
    this.subjects.cancel();
  }

  trackOf(key: string) {
    return this.subjects.trackOf(key);
  }
}
