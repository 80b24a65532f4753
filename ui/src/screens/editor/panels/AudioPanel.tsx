import { useState } from "react";
import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/ipc";
import type { Cleanup, MixPart } from "../model/document-layers";
import { formatTimecode } from "../model/timecode";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { clipDuration } from "../model/editor-view";
import { addAudioLayer, type MixTrack, musicChange, signedDbText } from "../model/audio-model";
import { heldNow } from "../session/held-now";
import { IdeasSection } from "./ideas/IdeasSection";
import { LayerEditor } from "./LayerEditor";
import { RangeField } from "../kit/RangeField";
import { Section } from "../kit/Section";
import { SoundFinder } from "./sounds/SoundFinder";
import { usePlayback } from "../kit/use-playback";

const MIX_ROWS: readonly { track: MixTrack; label: string }[] = [
  { track: "speech", label: "The clip" },
  { track: "voiceover", label: "Voiceover" },
  { track: "music", label: "Music" },
  { track: "effects", label: "Effects" },
];

const CLEANUP_ROWS: readonly { step: keyof Cleanup; label: string; hint: string }[] = [
  { step: "denoise", label: "Take out background noise", hint: "A fan, a room, a hiss" },
  { step: "enhance", label: "Make the voice clearer", hint: "Lifts the words, drops the rumble" },
  { step: "compress", label: "Even out the level", hint: "Between a whisper and a shout" },
  { step: "normalize", label: "Match what feeds play at", hint: "So the clip is not quieter than what is around it" },
];

const ADDITIONS = [
  { kind: "voiceover", label: "Voiceover", track: "voiceover" },
  { kind: "music", label: "Music cue", track: "music" },
  { kind: "effect", label: "Effect", track: "sfx" },
] as const;

const fileName = (path: string) => path.split(/[\\/]/).at(-1) ?? path;

/** The mix, the speech clean-up, the music bed and the sounds laid over the clip. */
export function AudioPanel() {
  const { store, platform } = useEditor();
  const snapshot = useSnapshot();
  const { playhead } = usePlayback();
  const { view, selection } = snapshot;
  const { audio } = view;
  const [picking, setPicking] = useState(false);
  const [pickFailure, setPickFailure] = useState<string | null>(null);
  const clipHeld = heldNow(snapshot);
  const musicHeld = heldNow(snapshot, "music");

  /** Picks an audio file through the platform; null when the user cancelled or the pick failed. */
  const pickSound = async () => {
    setPicking(true);
    setPickFailure(null);
    try {
      return await platform.pickMedia("audio");
    } catch (failure) {
      setPickFailure(errorText(failure));
      return null;
    } finally {
      setPicking(false);
    }
  };

  const setMix = (track: MixTrack, part: Partial<MixPart>, coalesce?: string) =>
    store.run({ kind: "audioMix", mix: { ...audio.mix, [track]: { ...audio.mix[track], ...part } } }, coalesce);

  const runMusic = (change: Parameters<typeof musicChange>[1], coalesce?: string) => {
    const edit = musicChange(audio.music, change);
    if (edit) store.run(edit, coalesce);
  };

  const pickMusic = async () => {
    const picked = await pickSound();
    if (picked) runMusic({ path: picked.path });
  };

  const selectLayer = (id: string) => {
    store.select({ kind: "overlay", id });
    // Selecting closes the open pane; the layer's editor is shown here.
    store.setPane("audio");
  };

  const addLayer = async (kind: string) => {
    const picked = await pickSound();
    if (!picked) return;
    const { edit, layer } = addAudioLayer(audio.layers, picked, kind, { playheadMs: playhead, clipLengthMs: clipDuration(view) });
    store.run(edit);
    selectLayer(layer.id);
  };

  const selectedLayer = selection.kind === "overlay" ? audio.layers.find((layer) => layer.id === selection.id) : undefined;

  return (
    <div className="flex flex-col">
      <Section title="Mixer">
        {MIX_ROWS.map(({ track, label }) => {
          const part = audio.mix[track];
          const muteLabel = `${part.muted ? "Unmute" : "Mute"} ${label.toLowerCase()}`;
          return (
            <div key={track} className="flex items-end gap-2">
              <Button
                variant={part.muted ? "default" : "outline"}
                size="sm"
                aria-label={muteLabel}
                aria-pressed={part.muted}
                title={muteLabel}
                disabled={clipHeld !== null}
                onClick={() => setMix(track, { muted: !part.muted })}
              >
                M
              </Button>
              <div className="flex-1">
                <RangeField
                  label={label}
                  value={part.gainDb}
                  min={-30}
                  max={12}
                  step={0.5}
                  shown={signedDbText(part.gainDb)}
                  disabled={clipHeld !== null || part.muted}
                  onChange={(gainDb) => setMix(track, { gainDb }, `mix:${track}`)}
                />
              </div>
            </div>
          );
        })}
        <p className="text-xs text-muted-foreground">
          The meter shows everything the preview plays. Ducking here is an approximation that follows the recording’s own speech;
          the rendered clip has the exact mix.
        </p>
      </Section>

      <Section title="The speech">
        {CLEANUP_ROWS.map(({ step, label, hint }) => (
          <label key={step} className="flex items-start gap-2 text-sm">
            <input
              type="checkbox"
              className="mt-1"
              checked={audio.cleanup[step]}
              disabled={clipHeld !== null}
              onChange={(event) =>
                store.run({ kind: "speechCleanup", cleanup: { ...audio.cleanup, [step]: event.target.checked } })
              }
            />
            <span>
              {label}
              <span className="block text-xs text-muted-foreground">{hint}</span>
            </span>
          </label>
        ))}
        <p className="text-xs text-muted-foreground">
          Done when the clip is rendered, to a copy. The recording itself is never changed.
        </p>
      </Section>

      <Section title="Music underneath">
        {musicHeld && <p className="text-xs text-muted-foreground">{musicHeld}</p>}
        {audio.music ? (
          <>
            <p className="truncate text-sm">{fileName(audio.music.path)}</p>
            <RangeField
              label="Level"
              value={audio.music.gainDb}
              min={-40}
              max={0}
              step={1}
              shown={signedDbText(audio.music.gainDb)}
              disabled={musicHeld !== null}
              onChange={(gainDb) => runMusic({ gainDb }, "music-level")}
            />
            {(["fadeInMs", "fadeOutMs"] as const).map((fade) => (
              <RangeField
                key={fade}
                label={fade === "fadeInMs" ? "Fade in" : "Fade out"}
                value={audio.music![fade]}
                min={0}
                max={10_000}
                step={100}
                shown={`${Math.round(audio.music![fade])} ms`}
                disabled={musicHeld !== null}
                onChange={(ms) => runMusic({ [fade]: ms }, fade === "fadeInMs" ? "music-fade-in" : "music-fade-out")}
              />
            ))}
            <label className="flex items-center gap-2 text-sm">
              <input
                type="checkbox"
                checked={audio.music.ducking}
                disabled={musicHeld !== null}
                onChange={(event) => runMusic({ ducking: event.target.checked })}
              />
              Drop it under speech
            </label>
            <div className="flex gap-2">
              <Button variant="outline" size="sm" disabled={musicHeld !== null || picking} onClick={() => void pickMusic()}>
                Change
              </Button>
              <Button
                variant="outline"
                size="sm"
                disabled={musicHeld !== null}
                onClick={() => store.run({ kind: "removeMusic" })}
              >
                Take the music off
              </Button>
            </div>
          </>
        ) : (
          <>
            <Button variant="outline" size="sm" disabled={musicHeld !== null || picking} onClick={() => void pickMusic()}>
              Add music
            </Button>
            <p className="text-xs text-muted-foreground">
              A bed runs under the whole clip and drops under speech. For music at one moment, add a cue below.
            </p>
          </>
        )}
      </Section>

      <Section title="Laid over the clip">
        {audio.layers.length === 0 ? (
          <p className="text-xs text-muted-foreground">
            Nothing yet. A take, a cue or an effect is added where the playhead is, and shows on its own row on the timeline.
          </p>
        ) : (
          <ul className="flex flex-col gap-1">
            {audio.layers.map((layer) => (
              <li key={layer.id}>
                <Button
                  variant={layer.id === selectedLayer?.id ? "secondary" : "ghost"}
                  size="sm"
                  className="w-full justify-between"
                  aria-pressed={layer.id === selectedLayer?.id}
                  onClick={() => selectLayer(layer.id)}
                >
                  <span className="truncate">
                    {layer.kind} · {fileName(layer.path)}
                  </span>
                  <span className="font-mono text-xs">{formatTimecode(layer.range.start, view.source.frameRate)}</span>
                </Button>
              </li>
            ))}
          </ul>
        )}
        {selectedLayer && <LayerEditor layerId={selectedLayer.id} />}
        <div className="flex flex-wrap gap-2">
          {ADDITIONS.map(({ kind, label, track }) => {
            const held = heldNow(snapshot, track);
            return (
              <Button
                key={kind}
                variant="outline"
                size="sm"
                title={held ?? undefined}
                disabled={picking || held !== null || !view.capabilities.canAddMedia}
                onClick={() => void addLayer(kind)}
              >
                {label}
              </Button>
            );
          })}
        </div>
        {pickFailure && <p className="text-xs text-destructive">{pickFailure}</p>}
      </Section>
      {platform.intelligence && <IdeasSection kind="sound" intelligence={platform.intelligence} />}
      {platform.sounds && <SoundFinder sounds={platform.sounds} />}
    </div>
  );
}
