// The B-roll panel's stock footage: the clip's b-roll slots, each searched for footage to lay over it.
import { useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { errorText } from "@/lib/bridge/ipc";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { FootageItem } from "../../host/platform";
import { Section } from "../../kit/Section";
import { type BrollSlot, brollSlotsOf, footageOverSlot, slotLabel } from "./broll-rules";

const SHOWN_RESULTS = 6;

export function FootageFinder() {
  const { platform } = useEditor();
  const { view } = useSnapshot();
  const slots = brollSlotsOf(view.brollSlots);
  return (
    <Section title="Suggested">
      {!platform.cloudFootage ? (
        <p className="text-xs text-muted-foreground">
          Add local footage from the Media panel. Account stock search is unavailable in this edition.
        </p>
      ) : slots.length === 0 ? (
        <p className="text-xs text-muted-foreground">
          Nowhere in this clip is the speaker off screen for long enough to cut away. Footage can still be laid down by hand from
          the Media panel.
        </p>
      ) : (
        <>
          <p className="text-xs text-muted-foreground">
            Nobody is on screen here and the words are descriptive. Other footage would sit well.
          </p>
          {slots.map((slot, index) => (
            <SlotRow key={index} slot={slot} />
          ))}
        </>
      )}
    </Section>
  );
}

function SlotRow({ slot }: { slot: BrollSlot }) {
  const { platform, playback, store } = useEditor();
  const [results, setResults] = useState<FootageItem[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  // Latest wins: a search answered after a newer one, or after the row went away, is dropped.
  const searches = useRef(0);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const find = async () => {
    const own = ++searches.current;
    setBusy(true);
    setFailure(null);
    try {
      const found = await platform.findFootage(slot.keywords, slot.range.end - slot.range.start);
      if (shown.current && own === searches.current) setResults(found);
    } catch (failed) {
      if (shown.current) setFailure(errorText(failed));
    } finally {
      if (shown.current) setBusy(false);
    }
  };

  const choose = async (item: FootageItem) => {
    setBusy(true);
    try {
      const media = await platform.fetchFootage(item);
      store.run(footageOverSlot(store.view().overlays, media, slot));
    } catch (failed) {
      if (shown.current) setFailure(errorText(failed));
    } finally {
      if (shown.current) setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-2">
        <Button variant="link" size="sm" className="h-auto px-0 text-xs" onClick={() => playback.seek(slot.range.start)}>
          {slotLabel(slot)}
        </Button>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void find()}>
          {busy && <Spinner className="size-3" />}
          Find footage
        </Button>
      </div>
      {failure && <p className="text-xs text-destructive">{failure}</p>}
      {results?.length === 0 && (
        <p className="text-xs text-muted-foreground">Nothing long enough for this gap. Try a different moment.</p>
      )}
      {results && results.length > 0 && (
        <div className="grid grid-cols-3 gap-1">
          {results.slice(0, SHOWN_RESULTS).map((item) => (
            <button
              key={item.id}
              type="button"
              title={`${item.credit} · ${Math.round(item.durationMs / 1000)}s`}
              disabled={busy}
              className="aspect-[9/16] overflow-hidden rounded-sm disabled:opacity-50"
              onClick={() => void choose(item)}
            >
              <img src={item.preview} alt={item.credit} className="size-full object-cover" />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
