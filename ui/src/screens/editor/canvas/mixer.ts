// The preview's one audio graph: every source through its own gain into the
// preview volume, then the level meter's analyser, then the speakers.
import type { Music, SoundLayer } from "../model/document-layers";
import { layerFileTime } from "../model/audio-model";
import { type MixGains, type PieceSound, pieceSoundFileTime } from "./mix";
import { keepPlayerAt } from "./player-sync";

interface Graph {
  context: AudioContext;
  master: GainNode;
  analyser: AnalyserNode;
}

export interface SoundMoment {
  t: number;
  /** Sounds play only while the picture moves. */
  moving: boolean;
  /** How far a player in the audio graph tells a time ahead of what it plays (see `Decks.reportedAheadMs`). */
  aheadMs: number;
}

export class PreviewMixer {
  private graph: Graph | null = null;
  private readonly gains = new Map<HTMLMediaElement, GainNode>();
  private readonly elements = new Map<string, HTMLMediaElement>();
  private layers: readonly SoundLayer[] = [];
  private music: Music | null = null;
  private pieceSounds: readonly PieceSound[] = [];
  private readonly layerPlayers = new Map<string, HTMLAudioElement>();
  private readonly pieceSoundPlayers = new Map<string, HTMLAudioElement>();
  private musicPlayer: HTMLAudioElement | null = null;
  private aheadMs = 0;

  constructor(private readonly onAnalyser: (analyser: AnalyserNode) => void) {}

  /** Made on the first play, a user's gesture, so the page may sound. */
  start() {
    if (this.graph) {
      void this.graph.context.resume();
      return;
    }
    const context = new AudioContext();
    const analyser = context.createAnalyser();
    analyser.fftSize = 1024;
    const master = context.createGain();
    master.connect(analyser).connect(context.destination);
    this.graph = { context, master, analyser };
    for (const element of this.elements.values()) this.route(element);
    for (const player of this.players()) this.route(player);
    this.onAnalyser(analyser);
  }

  /** Mixes an element of the page (a deck, a video overlay) under `key` until the answer is called. */
  attach(key: string, element: HTMLMediaElement): () => void {
    this.elements.set(key, element);
    this.route(element);
    return () => {
      if (this.elements.get(key) === element) this.elements.delete(key);
    };
  }

  /** The sound layers, the pieces' detached sounds and the music bed, each played by a player of the mixer's own. */
  setSounds(layers: readonly SoundLayer[], music: Music | null, pieceSounds: readonly PieceSound[]) {
    this.layers = layers;
    this.music = music;
    this.pieceSounds = pieceSounds;
    this.keepPlayers(
      this.layerPlayers,
      layers.map((layer) => ({ key: layer.id, url: layer.url })),
    );
    this.keepPlayers(this.pieceSoundPlayers, pieceSounds);
    if (this.musicPlayer && this.musicPlayer.dataset.url !== music?.url) {
      this.musicPlayer.pause();
      this.musicPlayer = null;
    }
    if (music?.url && !this.musicPlayer) this.musicPlayer = this.player(music.url, true);
  }

  /** Sets every gain and moves the mixer's own players to the moment. */
  update(gains: MixGains, moment: SoundMoment) {
    this.aheadMs = moment.aheadMs;
    const set = (element: HTMLMediaElement | null | undefined, gain: number) => {
      const node = element && this.gains.get(element);
      if (node) node.gain.value = gain;
    };
    set(this.elements.get("deck-0"), gains.decks[0]);
    set(this.elements.get("deck-1"), gains.decks[1]);
    for (const [id, gain] of Object.entries(gains.overlays)) set(this.elements.get(id), gain);
    if (this.graph) this.graph.master.gain.value = gains.master;
    for (const layer of this.layers) {
      const player = this.layerPlayers.get(layer.id);
      set(player, gains.layers[layer.id] ?? 0);
      if (player) this.keep(player, layerFileTime(layer, moment.t), moment.moving);
    }
    for (const sound of this.pieceSounds) {
      const player = this.pieceSoundPlayers.get(sound.key);
      set(player, gains.pieces[sound.key] ?? 0);
      if (player) this.keep(player, pieceSoundFileTime(sound.piece, moment.t), moment.moving);
    }
    if (this.musicPlayer && this.music) {
      set(this.musicPlayer, gains.music);
      const length = (this.music.durationMs ?? this.musicPlayer.duration * 1000) || 0;
      this.keep(this.musicPlayer, length > 0 ? moment.t % length : moment.t, moment.moving);
    }
  }

  /** Keeps one of the mixer's own players at `fileMs`, allowing for how far ahead it tells its time. */
  private keep(player: HTMLMediaElement, fileMs: number | null, moving: boolean) {
    keepPlayerAt(player, fileMs, moving, null, this.aheadOf(player));
  }

  /** How far ahead of what it plays `element` tells its time: as far as the graph's players run ahead, once it is in the graph. */
  aheadOf(element: HTMLMediaElement): number {
    return this.gains.has(element) ? this.aheadMs : 0;
  }

  dispose() {
    for (const player of this.players()) player.pause();
    this.layerPlayers.clear();
    this.pieceSoundPlayers.clear();
    this.musicPlayer = null;
    void this.graph?.context.close();
  }

  private players(): HTMLAudioElement[] {
    return [...this.layerPlayers.values(), ...this.pieceSoundPlayers.values(), ...(this.musicPlayer ? [this.musicPlayer] : [])];
  }

  /** One player per wanted sound with an address; a sound gone, or at another address, has its player stopped. */
  private keepPlayers(players: Map<string, HTMLAudioElement>, wanted: readonly { key: string; url: string | null }[]) {
    for (const [key, player] of players) {
      const url = wanted.find((sound) => sound.key === key)?.url;
      if (!url || player.dataset.url !== url) {
        player.pause();
        players.delete(key);
      }
    }
    for (const { key, url } of wanted) {
      if (url && !players.has(key)) players.set(key, this.player(url, false));
    }
  }

  private player(url: string, loop: boolean): HTMLAudioElement {
    const player = new Audio(url);
    player.dataset.url = url;
    player.preload = "auto";
    player.loop = loop;
    this.route(player);
    return player;
  }

  private route(element: HTMLMediaElement) {
    if (!this.graph || this.gains.has(element)) return;
    const gain = this.graph.context.createGain();
    this.graph.context.createMediaElementSource(element).connect(gain).connect(this.graph.master);
    this.gains.set(element, gain);
  }
}
