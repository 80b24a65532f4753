// Compilers of the clip's sound: music, sound layers, the mix and speech cleanup.
import { layerWire, mixWire, musicWire, same } from "./wire-forms";
import { entry, type Compilers } from "./compiler";

export const soundCompilers: Compilers<"music" | "removeMusic" | "audioLayers" | "audioMix" | "speechCleanup"> = {
  music(command, view) {
    const wanted = musicWire({ ...command, ducking: command.duck });
    const present = view.audio.music && musicWire(view.audio.music);
    if (present && same(present, wanted)) return null;
    return entry(
      present ? "changing the music" : "adding music",
      { music: wanted },
      present ? { music: present } : { remove_music: true },
    );
  },
  removeMusic(_command, view) {
    const music = view.audio.music;
    if (!music) return null;
    return entry(
      "removing the music",
      { remove_music: true },
      { music: { path: music.path, gain_db: music.gainDb, duck: music.ducking } },
    );
  },
  audioLayers(command, view) {
    const wanted = command.layers.map(layerWire);
    const present = view.audio.layers.map(layerWire);
    return same(wanted, present) ? null : entry(command.describing, { audio_layers: wanted }, { audio_layers: present });
  },
  audioMix(command, view) {
    const wanted = mixWire(command.mix);
    const present = mixWire(view.audio.mix);
    return same(wanted, present) ? null : entry("changing the mix", { mix: wanted }, { mix: present });
  },
  speechCleanup(command, view) {
    if (same(command.cleanup, view.audio.cleanup)) return null;
    return entry(
      "cleaning up the speech",
      { speech_cleanup: { ...command.cleanup } },
      { speech_cleanup: { ...view.audio.cleanup } },
    );
  },
};
