// A change's overlays and sound laid over the document.
import { type WireChange, type WireOverlay } from "./change";
import type { ClipDocument } from "./document";
import type { Overlay } from "./document-layers";
import { range } from "./view-readers";

export function overlayOf(wire: WireOverlay, index: number, present: Overlay | undefined): Overlay {
  const path = wire.path || null;
  return {
    id: `overlay-${index}`,
    kind: wire.kind,
    path,
    url: present && present.path === path ? present.url : null,
    text: wire.text ?? null,
    size: wire.size ?? null,
    color: wire.color ?? null,
    fromMs: wire.from_ms,
    keepAudio: wire.keep_audio ?? false,
    look: wire.look ?? null,
    range: range(wire.start_ms, wire.end_ms),
    placement: wire.placement,
    area: wire.area ?? null,
    corner: wire.corner ?? null,
    scale: wire.scale ?? null,
    opacity: wire.opacity,
    motion: wire.motion ?? { enter: "none", exit: "none", ms: 400 },
    crop: wire.crop ?? { x: 0.5, y: 0.5, zoom: 1 },
    framing: wire.framing ?? null,
  };
}

export function applySound(document: ClipDocument, change: WireChange, view: ClipDocument) {
  const present = document.audio;
  const beatsOf = (path: string) =>
    present.layers.find((layer) => layer.path === path)?.beatsMs ?? (present.music?.path === path ? present.music.beatsMs : []);
  const audio = { ...present };
  if (change.remove_music) audio.music = null;
  else if (change.music) {
    const wire = change.music;
    const same = present.music?.path === wire.path ? present.music : null;
    audio.music = {
      path: wire.path,
      url: same ? same.url : null,
      gainDb: wire.gain_db,
      ducking: wire.duck,
      // The engine keeps the fades of the same file when the change leaves them out.
      fadeInMs: wire.fade_in_ms ?? same?.fadeInMs ?? 0,
      fadeOutMs: wire.fade_out_ms ?? same?.fadeOutMs ?? 0,
      beatsMs: beatsOf(wire.path),
      durationMs: same ? same.durationMs : null,
    };
  }
  if (change.audio_layers)
    audio.layers = change.audio_layers.map((wire, i) => {
      const before = present.layers[i];
      return {
        id: `layer-${i}`,
        kind: wire.kind,
        path: wire.path,
        url: before?.path === wire.path ? before.url : null,
        range: range(wire.start_ms, wire.end_ms),
        fromMs: wire.from_ms,
        gainDb: wire.gain_db,
        fadeInMs: wire.fade_in_ms,
        fadeOutMs: wire.fade_out_ms,
        muted: wire.muted,
        envelope: (wire.envelope ?? []).map((point) => ({ atMs: point.at_ms, gainDb: point.gain_db })),
        beatsMs: beatsOf(wire.path),
      };
    });
  if (change.mix) {
    const part = (group: keyof typeof change.mix) => ({ gainDb: change.mix![group].gain_db, muted: change.mix![group].muted });
    audio.mix = { speech: part("speech"), voiceover: part("voiceover"), music: part("music"), effects: part("effects") };
  }
  if (change.speech_cleanup) audio.cleanup = { ...change.speech_cleanup };
  if (change.remove_music || change.music || change.audio_layers || change.mix || change.speech_cleanup) view.audio = audio;
}
