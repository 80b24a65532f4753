// The one object through which the clip editor reaches the program: every
// member calls its command for the open project and clip.
import { brandKits } from "@/lib/brand-kits";
import {
  applyToProjectClips,
  cancelTracking,
  clipSpec,
  editClip,
  clipKeyWords,
  clipSuggestions,
  exportClip,
  fetchFootage,
  fetchSound,
  findFootage,
  findSounds,
  forgetCorrection,
  importAccountMedia,
  importMediaFile,
  importMediaUrl,
  inspectLink,
  listAccountMedia,
  listProjectMedia,
  listTemplates,
  listVocabulary,
  rememberCorrection,
  renderClip,
  revealPath,
  saveSubtitles,
  subjectsAt,
  subjectTrack,
  trackSubject,
} from "@/lib/bridge/commands";
import type { Exported as ContractExported, Footage, ProjectMedia, Sound } from "@/lib/bridge/contract.gen";
import { errorText, listenEvent, toAssetUrl } from "@/lib/bridge/ipc";
import type { JsonObject } from "@/lib/bridge/types";
import { withLoopbackAddresses } from "@/lib/asset-address";
import { EXPORT_PRESETS, exportPreset } from "@/lib/export-presets";
import type { ClipDocument } from "../model/document";
import { libraryMedia, type MediaKind, mediaFileFilter, toEditorMedia } from "./media";
import { openDialog, shellFacilities } from "@/lib/bridge/shell-facilities";
import { awaitRun, findTakenUp, RUN_LOST, runEnded } from "@/lib/output-runs";
import { fileName } from "@/components/exported-files";
import {
  EVERY_CLIP_REACHES,
  EditConflict,
  GONE_FROM_LIBRARY,
  LINK_UNREACHABLE,
  UNREACHABLE_LINK,
  type EditorPlatform,
  type Exported,
  type PlatformFacts,
} from "./platform";

/** Follows `event` for this project and clip until the answered function runs. */
function followEvent(event: string, projectId: string, rank: number, listener: (fraction: number) => void) {
  let stopped = false;
  const listening = listenEvent<{ project: string; rank: number; fraction: number }>(event, ({ payload }) => {
    if (!stopped && payload.project === projectId && payload.rank === rank) listener(payload.fraction);
  });
  return () => {
    stopped = true;
    void listening.then((unlisten) => unlisten()).catch(() => undefined);
  };
}

/** What the editor says of a clip exported, showing it in its folder when the page is in the program's window. */
async function exportedNote(answer: ContractExported): Promise<Exported> {
  const path = answer.clips[0]?.path ?? answer.directory;
  const where = answer.clips[0] ? `Exported ${fileName(path)} to ${answer.directory}.` : `Exported to ${answer.directory}.`;
  // A page in a browser offers the file as a download instead.
  const inWindow = await shellFacilities().then(
    (facilities) => facilities.window,
    () => false,
  );
  if (!inWindow) return { path, note: where };
  try {
    await revealPath(path);
    return { path, note: where };
  } catch (failure) {
    return { path, note: `${where} It could not be shown in its folder: ${errorText(failure)}` };
  }
}

/** Every page of a cursor-paged list, stopping when the cursor is empty or comes back. */
async function everyPage<T>(page: (cursor: string | null) => Promise<{ items: T[]; next: string | null | undefined }>) {
  const items: T[] = [];
  const asked = new Set<string | null>();
  let cursor: string | null = null;
  while (!asked.has(cursor)) {
    asked.add(cursor);
    const answer = await page(cursor);
    items.push(...answer.items);
    if (!answer.next) break;
    cursor = answer.next;
  }
  return items;
}

const wholeRange = ({ start, end }: { start: number; end: number }) => {
  // The engine takes whole milliseconds only, and a range of at least one.
  const first = Math.round(start);
  return { start: first, end: Math.max(first + 1, Math.round(end)) };
};

export function makeEditorPlatform(facts: PlatformFacts): EditorPlatform {
  const { projectId: id, rank } = facts;

  // The editor keeps the document it opened with; later ones reach it through its own reads.
  const reload = async () => withLoopbackAddresses(await clipSpec<ClipDocument>(id, rank));

  const pickedFrom = (
    path: string,
    kind: MediaKind,
    media: { duration_ms?: number | null; width?: number | null; height?: number | null },
  ) => ({
    id: path,
    kind,
    name: path.split(/[\\/]/).pop() ?? path,
    path,
    url: toAssetUrl(path),
    durationMs: media.duration_ms ?? null,
    width: media.width ?? null,
    height: media.height ?? null,
  });

  return {
    authorName: facts.accountSync && facts.accountName?.trim() ? facts.accountName : "You",
    cloudFootage: facts.accountSync,
    vocabulary: {
      list: listVocabulary,
      remember: rememberCorrection,
      forget: async (entry) => void (await forgetCorrection(entry)),
    },

    async apply(change) {
      try {
        const answer = await editClip(id, rank, change);
        return {
          durationMs: answer.duration_ms,
          removedMs: answer.removed_ms,
          captionPhrases: answer.caption_phrases,
          needsRender: answer.needs_render,
        };
      } catch (failure) {
        const text = errorText(failure);
        if (text.includes("edit conflict:")) throw new EditConflict(text);
        throw failure;
      }
    },
    reload,
    applyToEveryClip: (change, options) => applyToProjectClips(id, rank, change, options?.dryRun ?? false),
    everyClipReaches: EVERY_CLIP_REACHES,
    renderPreview: async () => toAssetUrl(await renderClip(id, rank, true)),
    async render() {
      await awaitRun({ kind: "render", project: id, rank }, () => renderClip(id, rank, false));
      await reload();
    },
    followRender: (listener) => followEvent("render:progress", id, rank, listener),

    following: {
      subjectsAt: (sourceMs) => subjectsAt(id, sourceMs).catch(() => []),
      async track(ask, { onProgress, signal }) {
        const stop = followEvent("follow:progress", id, rank, onProgress);
        const cancel = () => void cancelTracking(id, rank).catch(() => undefined);
        signal.addEventListener("abort", cancel);
        try {
          return await trackSubject(id, rank, ask);
        } catch (failure) {
          throw new Error(errorText(failure), { cause: failure });
        } finally {
          stop();
          signal.removeEventListener("abort", cancel);
        }
      },
      trackOf: (key) => subjectTrack(id, key),
    },

    exportChoices: () => EXPORT_PRESETS.map(({ id: preset, name, describe }) => ({ id: preset, name, describe })),
    templateChoices: () =>
      everyPage(async (cursor) => {
        const page = await listTemplates({ cursor, query: "", category: "all" });
        return {
          next: page.next_cursor,
          items: page.assets.map((template) => {
            const options = (template.options ?? {}) as JsonObject;
            return {
              id: template.id,
              name: template.name,
              layout: typeof options.layout === "string" ? options.layout : null,
              captionStyle: typeof template.caption_style === "string" ? template.caption_style : null,
              brandKitId: typeof template.brand_kit_id === "number" ? template.brand_kit_id : null,
            };
          }),
        };
      }),
    async exportSelection(range, choice) {
      const { start, end } = wholeRange(range);
      const settings = { ...(exportPreset(choice)?.settings ?? {}) };
      const exported = await awaitRun({ kind: "export", project: id, rank }, () => exportClip(id, rank, start, end, settings));
      return exportedNote(exported);
    },
    async runningOutput() {
      const run = await findTakenUp({ kind: "render", project: id, rank }, { kind: "export", project: id, rank });
      if (!run) return null;
      const ended = runEnded(run.id).then((end) => {
        if (run.kind === "render") return null;
        return end.exported ? exportedNote(end.exported) : Promise.reject(RUN_LOST);
      });
      return { kind: run.kind === "render" ? "render" : "export", fraction: run.fraction ?? null, ended };
    },

    sourceUrl: () => facts.source.url,
    sourceUnplayable: () => facts.source.unplayable,
    async pickMedia(kind) {
      const [path] = await openDialog({ filters: [mediaFileFilter(kind)] });
      if (!path) return null;
      return pickedFrom(path, kind, await importMediaFile(id, path));
    },
    async checkLink(url) {
      try {
        return { outcome: "found", listing: await inspectLink(url) };
      } catch (failure) {
        const text = errorText(failure);
        return UNREACHABLE_LINK.test(text)
          ? { outcome: "unreachable", because: LINK_UNREACHABLE }
          : { outcome: "unusable", because: text };
      }
    },
    importUrl: async (url) => toEditorMedia(await importMediaUrl(id, url)),
    listMedia: async () => (await listProjectMedia(id)).map(toEditorMedia),
    async listLibrary({ cursor, query }) {
      const page = (await listAccountMedia({ purpose: "timeline", cursor, query })) as JsonObject;
      const assets = Array.isArray(page.assets) ? (page.assets as JsonObject[]) : [];
      return { next_cursor: typeof page.next_cursor === "string" ? page.next_cursor : null, assets: assets.map(libraryMedia) };
    },
    async importFromLibrary(assetId) {
      const library = await everyPage(async (cursor) => {
        const page = (await listAccountMedia({ purpose: "timeline", cursor })) as JsonObject;
        return {
          next: typeof page.next_cursor === "string" ? page.next_cursor : null,
          items: Array.isArray(page.assets) ? (page.assets as JsonObject[]) : [],
        };
      });
      const asset = library.find((entry) => entry.id === assetId);
      if (!asset) throw new Error(GONE_FROM_LIBRARY);
      return toEditorMedia(await importAccountMedia<ProjectMedia>(id, assetId, String(asset.name)));
    },
    findFootage: async (keywords, wantedMs) =>
      (await findFootage(keywords, wantedMs)).map((found: Footage) => ({
        id: found.id,
        preview: found.preview,
        download: found.download,
        width: found.width,
        height: found.height,
        durationMs: found.duration_ms,
        credit: found.credit,
      })),
    async fetchFootage(footage) {
      const path = await fetchFootage(id, {
        id: footage.id,
        preview: footage.preview,
        download: footage.download,
        width: footage.width,
        height: footage.height,
        duration_ms: footage.durationMs,
        credit: footage.credit,
      });
      return {
        id: path,
        path,
        kind: "video",
        name: footage.credit,
        url: toAssetUrl(path),
        durationMs: footage.durationMs,
        width: footage.width,
        height: footage.height,
      };
    },
    subtitles: { save: (name, contents) => saveSubtitles(name, contents) },
    brandKits,
    ...(facts.accountSync
      ? {
          sounds: {
            find: async (query, kind) =>
              (await findSounds(query, kind)).map(({ duration_ms, ...sound }: Sound) => ({ ...sound, durationMs: duration_ms })),
            async fetch({ durationMs, ...sound }) {
              const media = await fetchSound(id, { ...sound, duration_ms: durationMs });
              return {
                id: media.id,
                kind: "audio" as const,
                name: media.name,
                path: media.path,
                url: toAssetUrl(media.path),
                durationMs: media.duration_ms ?? null,
                width: null,
                height: null,
              };
            },
          },
          intelligence: {
            suggestions: ({ transcript, durationMs, taken }) => clipSuggestions({ transcript, durationMs, taken }),
            keyWords: (lines) => clipKeyWords(lines),
          },
        }
      : {}),
    leave: facts.onClose,
    openShape: () => undefined,
  };
}
