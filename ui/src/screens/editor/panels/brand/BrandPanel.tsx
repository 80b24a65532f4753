// The Brand tool: one of the user's brand kits given to the open clip, as one step to undo.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Spinner } from "@/components/ui/spinner";
import type { BrandKits, KitChoice } from "@/lib/brand-kits";
import { errorText } from "@/lib/bridge/ipc";
import { useAnswer, useLatest } from "@/lib/use-answer";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { kitLookChange } from "../../model/kit-look";
import { clipDuration } from "../../model/editor-view";
import { heldNow } from "../../session/held-now";
import { Section } from "../../kit/Section";

export const NO_CHANGE = "This clip already looks the way that kit asks.";

/** The kit chosen first: the one marked default, else the first. */
export const firstChoice = (kits: readonly KitChoice[]) => (kits.find((kit) => kit.isDefault) ?? kits[0])?.id ?? null;

export function BrandPanel() {
  const { platform } = useEditor();
  return (
    <Section title="Brand kit">
      {platform.brandKits ? (
        <>
          <p className="text-xs text-muted-foreground">
            Gives this clip a kit’s caption colours, capitals, size and style, its watermark and its music. Anything the kit
            leaves unset stays as it is, and Undo takes the whole kit back.
          </p>
          <KitChooser kits={platform.brandKits} />
        </>
      ) : (
        <p className="text-xs text-muted-foreground">Brand kits are not available here.</p>
      )}
    </Section>
  );
}

function KitChooser({ kits }: { kits: BrandKits }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const clipId = snapshot.view.clip.id;
  const choices = useAnswer(() => kits.choices(), [kits, clipId]);
  const [chosen, setChosen] = useState<number | null>(null);
  const [applying, setApplying] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const latest = useLatest();

  if (choices.failure !== null) return <p className="text-xs text-destructive">{choices.failure}</p>;
  if (choices.answer === null)
    return (
      <p className="flex items-center gap-2 text-xs text-muted-foreground">
        <Spinner className="size-3" /> Looking for your brand kits…
      </p>
    );
  if (choices.answer.length === 0)
    return <p className="text-xs text-muted-foreground">No brand kits yet. Make one under Brand, and it will be offered here.</p>;

  const kitId = chosen !== null && choices.answer.some((kit) => kit.id === chosen) ? chosen : firstChoice(choices.answer);
  const held = heldNow(snapshot, "captions") ?? heldNow(snapshot, "overlay") ?? heldNow(snapshot, "music");

  const apply = async () => {
    if (kitId === null) return;
    setApplying(true);
    setMessage(null);
    try {
      const adopted = await latest(() => kits.adopt(kitId));
      const view = store.view();
      const change = kitLookChange(view, adopted, clipDuration(view));
      if (change) store.run(change);
      else setMessage(NO_CHANGE);
    } catch (failure) {
      setMessage(errorText(failure));
    } finally {
      setApplying(false);
    }
  };

  return (
    <>
      <Select value={kitId === null ? undefined : String(kitId)} onValueChange={(value) => setChosen(Number(value))}>
        <SelectTrigger aria-label="Brand kit">
          <SelectValue placeholder="Choose a kit" />
        </SelectTrigger>
        <SelectContent>
          {choices.answer.map((kit) => (
            <SelectItem key={kit.id} value={String(kit.id)}>
              {kit.name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      {held && (
        <p role="status" className="text-xs text-muted-foreground">
          {held}
        </p>
      )}
      <Button
        size="sm"
        disabled={!snapshot.view.capabilities.rerenderable || held !== null || applying || kitId === null}
        onClick={() => void apply()}
      >
        {applying && <Spinner className="size-3" />}
        Apply to this clip
      </Button>
      {message && (
        <p role="status" className="text-xs">
          {message}
        </p>
      )}
    </>
  );
}
