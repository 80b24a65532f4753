// The preview mixer's gains at a moment: the decks' own sound, each sound layer,
// the video overlays that keep their sound and the music bed, with the solo,
// the preview volume and mute over them all.
import type { ClipDocument, Overlay } from "../model/document";
import { layerTrack } from "../model/sequence";
import { spanTimeOf, type Piece, transitionAt } from "../model/timeline";
import { dbToGain, layerGainAt, musicBedGainAt, speechGainAt, speechLevelAt } from "../panels/audio-model";
import type { SoundTrack } from "../session/EditorStore";
import type { DeckHolds, DeckSlot } from "./deck-plan";
import { motionAt } from "./motion";

export interface MixInput {
  view: Pick<ClipDocument, "audio" | "overlays" | "waveform" | "source">;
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
  /** By overlay id, for the video overlays that keep their sound. */
  overlays: Record<string, number>;
  music: number;
  /** The preview volume, 0 while muted. */
  master: number;
}

const TRACK_OF_GROUP = { speech: "audio", effects: "sfx", music: "music" } as const;

export const keepsSound = (overlay: Overlay) => overlay.kind === "video" && overlay.keepAudio;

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
  const effects = audio.mix.effects;
  const overlays = Object.fromEntries(
    view.overlays.filter(keepsSound).map((overlay) => {
      const { range } = overlay;
      const playing = range.start <= t && t < range.end && !effects.muted && heard(TRACK_OF_GROUP.effects);
      return [overlay.id, playing ? dbToGain(effects.gainDb) * motionAt(range, overlay.motion, t).opacity : 0];
    }),
  );
  const speechDb = speechLevelAt(view.waveform, spanTimeOf(pieces, view.source.spanStartMs, t));
  const music =
    audio.music && heard(TRACK_OF_GROUP.music) ? musicBedGainAt(audio.music, audio.mix, t, lengthMs, speechDb) : 0;
  return { decks: [deckGain(0), deckGain(1)], layers, overlays, music, master: muted ? 0 : volume };
}
