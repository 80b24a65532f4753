import { type WireChange } from "./change";
import type { ClipDocument } from "./document";
import { placeholder } from "./view-readers";
import { applyFrame } from "./view-frame";
import { applyCaptions, applyCuts } from "./view-captions";
import { applySound, overlayOf } from "./view-sound";
import { applySequence } from "./view-sequence";

/** The document with a change the engine has not read back yet laid over it; untouched parts stay the same objects. */
export function viewOf(document: ClipDocument, change: WireChange | null | undefined): ClipDocument {
  if (!change || !Object.keys(change).length) return document;
  const view: ClipDocument = { ...document };
  applyFrame(document, change, view);
  if (change.start_ms !== undefined || change.end_ms !== undefined)
    view.source = {
      ...document.source,
      spanStartMs: change.start_ms ?? document.source.spanStartMs,
      spanEndMs: change.end_ms ?? document.source.spanEndMs,
    };
  applyCuts(document, change, view);
  if (change.title !== undefined || change.description !== undefined || change.hashtags)
    view.clip = {
      ...document.clip,
      title: change.title !== undefined ? change.title : document.clip.title,
      description: change.description !== undefined ? change.description : document.clip.description,
      hashtags: change.hashtags ? [...change.hashtags] : document.clip.hashtags,
    };
  applyCaptions(change, view);
  if (change.overlays) view.overlays = change.overlays.map((wire, i) => overlayOf(wire, i, document.overlays[i]));
  applySound(document, change, view);
  if (change.cover_ms !== undefined) view.cover = { atMs: change.cover_ms };
  if (change.sequence) applySequence(document, change.sequence, view);
  else if (change.restore_cuts || change.cuts) view.sequence = [];
  if (change.markers)
    view.markers = change.markers.map((wire, i) => ({
      id: `marker-${i}`,
      atMs: wire.at_ms,
      durationMs: wire.duration_ms,
      name: wire.name,
      description: wire.description,
      category: wire.category,
      notes: (wire.notes ?? []).map((note) => ({ atMs: note.at_ms, author: note.author, text: note.text })),
      resolved: wire.resolved ?? false,
    }));
  // A renamed path shows as the entry its index had, carrying the new path so that the
  // next change, built from this view, does not put the old file back.
  if (change.media)
    view.media = change.media.map((path, i) => {
      const listed = document.media.find((entry) => entry.path === path);
      if (listed) return listed;
      return document.media[i] ? { ...document.media[i], path } : placeholder(path, i);
    });
  return view;
}
