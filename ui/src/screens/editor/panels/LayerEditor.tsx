import { Button } from "@/components/ui/button";
import type { SoundLayer } from "../model/document-layers";
import { formatTimecode } from "../model/timecode";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { clipDuration } from "../model/editor-view";
import {
  envelopePointPlace,
  envelopeSliderDb,
  envelopeWithPointAt,
  layersWith,
  retimeLayer,
  signedDbText,
  trackOfLayer,
  trimLayerStart,
} from "../model/audio-model";
import { heldNow } from "../session/held-now";
import { RangeField } from "../kit/RangeField";
import { TimeField } from "../kit/TimeField";
import { usePlayback } from "../kit/use-playback";

const LOCKED_TRACK = { voiceover: "voiceover", music: "music", effects: "sfx" } as const;

/** Everything about one sound laid over the clip; the Audio panel and Properties show the same editor. */
export function LayerEditor({ layerId }: { layerId: string }) {
  const { store } = useEditor();
  const { playhead } = usePlayback();
  const snapshot = useSnapshot();
  const { view } = snapshot;
  const layers = view.audio.layers;
  const index = layers.findIndex((layer) => layer.id === layerId);
  const layer = layers[index];
  if (!layer) return null;

  const held = heldNow(snapshot, LOCKED_TRACK[trackOfLayer(layer.kind)]);
  const frameRate = view.source.frameRate;
  const at = { frameRate, clipLengthMs: clipDuration(view) };
  const change = (members: Partial<SoundLayer>, describing: string, coalesce?: string) =>
    store.run(layersWith(layers, index, { ...layer, ...members }, describing), coalesce);
  const added = envelopeWithPointAt(layer, playhead);

  return (
    <div aria-label="The selected sound" role="group" className="flex flex-col gap-3 rounded-md border p-2">
      {held && <p className="text-xs text-muted-foreground">{held}</p>}
      <Button
        variant="outline"
        size="sm"
        disabled={held !== null}
        onClick={() => change({ muted: !layer.muted }, layer.muted ? "letting it be heard" : "silencing it")}
      >
        {layer.muted ? "Let it be heard" : "Silence it"}
      </Button>
      <RangeField
        label="Level"
        value={layer.gainDb}
        min={-30}
        max={12}
        step={0.5}
        shown={signedDbText(layer.gainDb)}
        disabled={held !== null || layer.muted}
        onChange={(gainDb) => change({ gainDb }, "setting a level", `layer-gain:${layer.id}`)}
      />
      {(["fadeInMs", "fadeOutMs"] as const).map((fade) => (
        <RangeField
          key={fade}
          label={fade === "fadeInMs" ? "Fade in" : "Fade out"}
          value={layer[fade]}
          min={0}
          max={10_000}
          step={100}
          shown={`${Math.round(layer[fade])} ms`}
          disabled={held !== null}
          onChange={(ms) => change({ [fade]: ms }, "fading a take", `layer-fade:${layer.id}:${fade}`)}
        />
      ))}
      <div role="group" aria-label="Volume over time" className="flex flex-col gap-2">
        <span className="text-xs">Volume over time</span>
        {layer.envelope.map((point, pointIndex) => {
          const place = envelopePointPlace(layer, point);
          const slider = envelopeSliderDb(point.gainDb);
          return (
            <RangeField
              key={point.atMs}
              label={typeof place === "number" ? formatTimecode(place, frameRate) : place}
              value={slider}
              min={-30}
              max={6}
              step={0.5}
              shown={signedDbText(slider)}
              disabled={held !== null}
              onChange={(gainDb) =>
                change(
                  { envelope: layer.envelope.map((each, i) => (i === pointIndex ? { ...each, gainDb } : each)) },
                  "shaping a sound’s volume",
                  `envelope:${layer.id}:${pointIndex}`,
                )
              }
            />
          );
        })}
        <Button
          variant="outline"
          size="sm"
          disabled={held !== null || "reason" in added}
          title={"reason" in added ? added.reason : undefined}
          onClick={() => "envelope" in added && change({ envelope: added.envelope }, "shaping a sound’s volume")}
        >
          Add a point here
        </Button>
        {"reason" in added && <p className="text-xs text-muted-foreground">{added.reason}</p>}
      </div>
      {(["start", "end"] as const).map((field) => (
        <TimeField
          key={field}
          label={field === "start" ? "Heard from" : "Until"}
          valueMs={layer.range[field]}
          frameRate={frameRate}
          disabled={held !== null}
          onLeave={(ms) => {
            const edit = retimeLayer(layers, index, field, ms, at);
            if (edit) store.run(edit);
          }}
        />
      ))}
      <TimeField
        label="Starts in the file at"
        valueMs={layer.fromMs}
        frameRate={frameRate}
        disabled={held !== null}
        onLeave={(ms) => {
          const edit = trimLayerStart(layers, index, ms);
          if (edit) store.run(edit);
        }}
      />
      <Button
        variant="destructive"
        size="sm"
        disabled={held !== null}
        onClick={() =>
          store.run({
            kind: "audioLayers",
            layers: layers.filter((each) => each.id !== layer.id),
            describing: "taking sound off",
          })
        }
      >
        Remove
      </Button>
    </div>
  );
}
