// What the clip editor asks of the program, and the answers it gets back.
import type { TemplateChoice } from "../model/template-look";
import { type BrandKits } from "@/lib/brand-kits";
import type { Entry, LinkInfo, SubjectBox, TrackingAsk } from "@/lib/bridge/contract.gen";
import type { WireChange } from "../model/change";
import type { ClipDocument } from "../model/document";
import type { FoundSound, SoundKind } from "../model/found-sound";
import { type EditorMedia, type MediaKind } from "./media";
import type { SourceState } from "./source";

/** The engine refused a change because the clip moved on since it was made. */
export class EditConflict extends Error {
  override name = "EditConflict";
}

export const UNREACHABLE_LINK = /network|connection|timed out|dns|offline/i;
export const EVERY_CLIP_REACHES = "every clip but this one and its other shapes";
export const GONE_FROM_LIBRARY = "That file is no longer in your library.";
export const LINK_UNREACHABLE = "Couldn't check this link right now.";

/** A change as sent: stamped with when it was made and the revision it was made against. */
export type SentChange = WireChange & { edited_at_ms: number; base_revision: number };

export interface Applied {
  durationMs: number;
  removedMs: number;
  captionPhrases: number;
  needsRender: boolean;
}

export interface ExportChoice {
  id: string;
  name: string;
  describe: string;
}

export interface Exported {
  /** The file written, shown in its folder in the window. */
  path: string;
  /** Where the file went, and why the folder could not be shown if it could not. */
  note: string;
}

/** A render or an export of this clip that the editor takes up as it opens, followed to its end. */
export interface RunningOutput {
  kind: "render" | "export";
  /** How far it had come when found. */
  fraction: number | null;
  /** Settles as it ends: with what an export wrote, or with the sentence it failed with. */
  ended: Promise<Exported | null>;
}

export type CheckedLink = { outcome: "found"; listing: LinkInfo } | { outcome: "unreachable" | "unusable"; because: string };

export interface PickedMedia {
  id: string;
  kind: MediaKind;
  name: string;
  path: string;
  url: string;
  durationMs: number | null;
  width: number | null;
  height: number | null;
}

export interface EditorPlatform {
  authorName: string;
  cloudFootage: boolean;
  vocabulary: {
    list(): Promise<Entry[]>;
    remember(heard: string, meant: string): Promise<Entry>;
    forget(id: string): Promise<void>;
  };
  apply(change: SentChange, options?: { render?: boolean }): Promise<Applied>;
  reload(): Promise<ClipDocument>;
  applyToEveryClip(change: unknown, options?: { dryRun?: boolean }): Promise<number>;
  everyClipReaches: string;
  renderPreview(): Promise<string>;
  render(): Promise<void>;
  /** Hears the render fraction of this clip until the answered function is called. */
  followRender(listener: (fraction: number) => void): () => void;
  /**
   * A render or an export of this clip that is running, or that ended while the page that started it
   * was being loaded again; null when there is none.
   */
  runningOutput(): Promise<RunningOutput | null>;
  following: {
    subjectsAt(sourceMs: number): Promise<SubjectBox[]>;
    track(
      ask: TrackingAsk,
      options: { onProgress: (fraction: number) => void; signal: AbortSignal },
    ): Promise<{ tracks: string[] }>;
    trackOf(key: string): Promise<unknown>;
  };
  exportChoices(): ExportChoice[];
  templateChoices(): Promise<TemplateChoice[]>;
  exportSelection(range: { start: number; end: number }, choice: string | null): Promise<Exported>;
  sourceUrl(): string;
  sourceUnplayable(): boolean;
  pickMedia(kind: MediaKind): Promise<PickedMedia | null>;
  checkLink(url: string): Promise<CheckedLink>;
  importUrl(url: string): Promise<EditorMedia>;
  listMedia(): Promise<EditorMedia[]>;
  listLibrary(page: { cursor: string | null; query: string }): Promise<{ next_cursor: string | null; assets: EditorMedia[] }>;
  importFromLibrary(assetId: string): Promise<EditorMedia>;
  findFootage(keywords: string[], wantedMs: number | null): Promise<FootageItem[]>;
  fetchFootage(footage: FootageItem): Promise<PickedMedia>;
  subtitles: { save(name: string, contents: string): Promise<boolean> };
  /** Absent where the host keeps no brand kits. */
  brandKits?: BrandKits;
  /** The stock sound library; offered only where the program syncs with an account. */
  sounds?: {
    find(query: string, kind: SoundKind): Promise<FoundSound[]>;
    fetch(sound: FoundSound): Promise<PickedMedia>;
  };
  /** Ideas and key words asked of the account service; offered only where the program syncs with an account. */
  intelligence?: {
    suggestions(ask: { transcript: unknown[]; durationMs: number; taken: unknown[] }): Promise<unknown>;
    keyWords(lines: string[][]): Promise<unknown>;
  };
  leave(): void;
  openShape(clipId: string): void;
}

export interface FootageItem {
  id: string;
  preview: string;
  download: string;
  width: number;
  height: number;
  durationMs: number;
  credit: string;
}

export interface PlatformFacts {
  projectId: string;
  rank: number;
  accountSync: boolean;
  accountName: string | null;
  source: SourceState;
  onClose(): void;
}
