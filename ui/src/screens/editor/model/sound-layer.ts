// A sound laid under the clip as a new audio layer, at its own level, with no fades or envelope yet.
import type { EditCommand } from "./change";
import type { StartEnd } from "./document";
import type { SoundLayer } from "./document-layers";

/** The next layer, playing the file over `range` from its start, and the edit that lays it. */
export function layNewSoundLayer(
  layers: readonly SoundLayer[],
  kind: string,
  file: Pick<SoundLayer, "path" | "url">,
  range: StartEnd,
): { edit: EditCommand; layer: SoundLayer } {
  const layer: SoundLayer = {
    id: `layer-${layers.length}`,
    kind,
    path: file.path,
    url: file.url,
    range,
    fromMs: 0,
    gainDb: 0,
    fadeInMs: 0,
    fadeOutMs: 0,
    muted: false,
    envelope: [],
    beatsMs: [],
  };
  return { edit: { kind: "audioLayers", layers: [...layers, layer], describing: "laying sound over it" }, layer };
}
