// The preview mixer's gains at a moment: the decks' own sound, the pieces' detached
// sound, each sound layer, the video overlays that keep their sound and the music bed,
// with the solo, the preview volume and mute over them all.
import { toAssetUrl } from "@/lib/bridge/ipc";
import type { ClipDocument } from "../model/document";
import type { AudioSection, Overlay } from "../model/document-layers";
import { layerTrack } from "../model/sequence";
import { detachedSoundTime, mediaEntryOf, spanTimeOf, type Piece, transitionAt } from "../model/timeline";
import { dbToGain, fadeFactor, layerGainAt, musicBedGainAt, speechGainAt, speechLevelAt } from "../model/audio-model";
import type { SoundTrack } from "../session/store-types";
import type { DeckHolds, DeckSlot } from "./deck-plan";
import { motionAt } from "../model/motion";

export interface MixInput {
  view: Pick<ClipDocument, "audio" | "overlays" | "waveform" | "source" | "media">;
  pieces: readonly Piece[];
  lengthMs: number;
  t: number;
  holds: DeckHolds;
  live: DeckSlot;
  soloed: SoundTrack | null;
  volume: number;
  muted: boolean;
}

export interface MixGains {
  decks: [number, number];
  /** By layer id. */
  layers: Record<string, number>;
  /** By the key of `pieceSounds`, for the pieces whose sound is detached. */
  pieces: Record<string, number>;
  /** By overlay id, for the video overlays that keep their sound. */
  overlays: Record<string, number>;
  music: number;
  /** The preview volume, 0 while muted. */
  master: number;
}

const TRACK_OF_GROUP = { speech: "audio", effects: "sfx", music: "music" } as const;

export const keepsSound = (overlay: Overlay) => overlay.kind === "video" && overlay.keepAudio;

/** The pieces whose sound is detached, each under the key the mixer plays it by. */
function detachedPieces(pieces: readonly Piece[]): { key: string; piece: Piece }[] {
  return pieces.flatMap((piece, index) =>
    piece.audio.kind === "detached" ? [{ key: `piece-sound-${piece.clipId ?? index}`, piece }] : [],
  );
}

/** A piece whose sound plays from a file of its own, beside the decks. */
export interface PieceSound {
  key: string;
  /** Null when the file has no address to play from. */
  url: string | null;
  piece: Piece;
}

/** The detached sounds with their files: the recording, a media entry, or a path older documents name. */
export function pieceSounds(view: Pick<ClipDocument, "media">, pieces: readonly Piece[], recordingUrl: string): PieceSound[] {
  return detachedPieces(pieces).map(({ key, piece }) => {
    const media = piece.audio.kind === "detached" ? piece.audio.media : null;
    const url =
      media === null ? recordingUrl : (mediaEntryOf(view, media)?.url ?? (typeof media === "string" ? toAssetUrl(media) : null));
    return { key, url, piece };
  });
}

/** Where a piece's detached sound is in its file at t; null outside the piece or past the sound's end. */
export function pieceSoundFileTime(piece: Piece, t: number): number | null {
  if (piece.audio.kind !== "detached" || t < piece.clip.start || t >= piece.clip.end) return null;
  const fileMs = detachedSoundTime(piece, t);
  return fileMs !== null && fileMs < piece.audio.sourceEndMs ? fileMs : null;
}

/** A detached sound's gain: its own level plus the speech group's, faded in and out over the piece. */
export function pieceSoundGainAt(audio: Pick<AudioSection, "mix">, piece: Piece, t: number): number {
  const sound = piece.audio;
  if (sound.kind !== "detached" || audio.mix.speech.muted || pieceSoundFileTime(piece, t) === null) return 0;
  return dbToGain(sound.gainDb + audio.mix.speech.gainDb) * fadeFactor(piece.clip, sound.fadeInMs, sound.fadeOutMs, t);
}

export function mixAt({ view, pieces, lengthMs, t, holds, live, soloed, volume, muted }: MixInput): MixGains {
  const { audio } = view;
  const heard = (track: SoundTrack) => soloed === null || soloed === track;
  const transition = transitionAt(pieces, t);
  const deckGain = (slot: DeckSlot) => {
    const piece = holds[slot];
    if (!piece || !heard(TRACK_OF_GROUP.speech)) return 0;
    // The leaving piece fades out as the arriving one fades in; outside a transition only the live deck is heard.
    const share = transition ? (slot === live ? transition.progress : 1 - transition.progress) : slot === live ? 1 : 0;
    return speechGainAt(audio, piece) * share;
  };
  const layers = Object.fromEntries(
    audio.layers.map((layer) => [layer.id, heard(layerTrack(layer)) ? layerGainAt(layer, audio.mix, t) : 0]),
  );
  const detached = Object.fromEntries(
    detachedPieces(pieces).map(({ key, piece }) => [key, heard(TRACK_OF_GROUP.speech) ? pieceSoundGainAt(audio, piece, t) : 0]),
  );
  const effects = audio.mix.effects;
  const overlays = Object.fromEntries(
    view.overlays.filter(keepsSound).map((overlay) => {
      const { range } = overlay;
      const playing = range.start <= t && t < range.end && !effects.muted && heard(TRACK_OF_GROUP.effects);
      return [overlay.id, playing ? dbToGain(effects.gainDb) * motionAt(range, overlay.motion, t).opacity : 0];
    }),
  );
  const speechDb = speechLevelAt(view.waveform, spanTimeOf(pieces, view.source.spanStartMs, t));
  const music = audio.music && heard(TRACK_OF_GROUP.music) ? musicBedGainAt(audio.music, audio.mix, t, lengthMs, speechDb) : 0;
  return { decks: [deckGain(0), deckGain(1)], pieces: detached, layers, overlays, music, master: muted ? 0 : volume };
}
