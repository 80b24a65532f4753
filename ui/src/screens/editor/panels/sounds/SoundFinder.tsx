// The foot of the Audio panel: stock music and effects searched, and one laid under the clip at the playhead.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Spinner } from "@/components/ui/spinner";
import { errorText } from "@/lib/bridge/ipc";
import { useLatest } from "@/lib/use-answer";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { EditorPlatform } from "../../host/platform";
import { type FoundSound, foundSoundLayer, type SoundKind } from "../../model/found-sound";
import { clipDuration } from "../../model/editor-view";
import { minutesSeconds } from "../broll/broll-rules";
import { heldNow } from "../../session/held-now";
import { Section } from "../../kit/Section";
import { usePlayback } from "../../kit/use-playback";

const KINDS: readonly { value: SoundKind; label: string }[] = [
  { value: "music", label: "Music" },
  { value: "effect", label: "Effects" },
];
export const CANNOT_ADD = "Files cannot be added to this clip from here.";

type Sounds = NonNullable<EditorPlatform["sounds"]>;

export function SoundFinder({ sounds }: { sounds: Sounds }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { playhead } = usePlayback();
  const latest = useLatest();
  const [query, setQuery] = useState("");
  const [kind, setKind] = useState<SoundKind>("music");
  const [results, setResults] = useState<{ kind: SoundKind; sounds: FoundSound[] } | null>(null);
  const [searching, setSearching] = useState(false);
  const [fetching, setFetching] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  const layerKind = results?.kind ?? kind;
  const reason =
    heldNow(snapshot, layerKind === "music" ? "music" : "sfx") ?? (snapshot.view.capabilities.canAddMedia ? null : CANNOT_ADD);

  const search = async () => {
    const asked = query.trim();
    if (!asked) return;
    setSearching(true);
    setFailure(null);
    try {
      const found = await latest(() => sounds.find(asked, kind));
      setResults({ kind, sounds: found });
    } catch (failed) {
      setFailure(errorText(failed));
    } finally {
      setSearching(false);
    }
  };

  const use = async (sound: FoundSound) => {
    setFetching(sound.id);
    setFailure(null);
    try {
      const fetched = await sounds.fetch(sound);
      const view = store.view();
      const { edit, layer } = foundSoundLayer(view.audio.layers, fetched, sound, layerKind, {
        playheadMs: playhead,
        timelineEndMs: clipDuration(view),
      });
      store.run(edit);
      store.select({ kind: "overlay", id: layer.id });
      store.setPane("audio");
    } catch (failed) {
      setFailure(errorText(failed));
    } finally {
      setFetching(null);
    }
  };

  return (
    <Section title="Find music and effects">
      <form
        className="flex flex-col gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          void search();
        }}
      >
        <div role="radiogroup" aria-label="Kind of sound" className="flex gap-1">
          {KINDS.map(({ value, label }) => (
            <Button
              key={value}
              type="button"
              size="sm"
              role="radio"
              aria-checked={kind === value}
              variant={kind === value ? "default" : "outline"}
              onClick={() => setKind(value)}
            >
              {label}
            </Button>
          ))}
        </div>
        <div className="flex gap-1">
          <Input
            aria-label="Search music and effects"
            placeholder="Rain, upbeat, a door closing"
            maxLength={100}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          <Button type="submit" size="sm" disabled={searching || query.trim() === ""}>
            {searching && <Spinner className="size-3" />}
            Search
          </Button>
        </div>
      </form>
      {failure && <p className="text-xs text-destructive">{failure}</p>}
      {results?.sounds.length === 0 && <p className="text-xs text-muted-foreground">Nothing found. Try other words.</p>}
      {results && results.sounds.length > 0 && (
        <ul aria-label="Sounds found" className="flex flex-col gap-1">
          {results.sounds.map((sound) => {
            const credit = sound.durationMs > 0 ? `${sound.credit} · ${minutesSeconds(sound.durationMs)}` : sound.credit;
            return (
              <li key={sound.id} className="flex items-center gap-2">
                <div className="min-w-0 flex-1 text-xs">
                  <p className="truncate" title={sound.title}>
                    {sound.title}
                  </p>
                  <p className="truncate text-muted-foreground" title={credit}>
                    {credit}
                  </p>
                </div>
                <span title={reason ? `Use\n${reason}` : undefined}>
                  <Button
                    size="sm"
                    variant="outline"
                    disabled={reason !== null || fetching !== null}
                    onClick={() => void use(sound)}
                  >
                    {fetching === sound.id && <Spinner className="size-3" />}
                    Use
                  </Button>
                </span>
              </li>
            );
          })}
        </ul>
      )}
      <p className="text-xs text-muted-foreground">
        Music and effects anyone may use with credit. Each one’s credit goes with it into Media.
      </p>
    </Section>
  );
}
