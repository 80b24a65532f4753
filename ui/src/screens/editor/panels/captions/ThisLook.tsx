// The captions panel's "This look": the clip's caption look saved as a brand kit, or given to
// the project's other clips.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { errorText } from "@/lib/bridge/ipc";
import { useLatest } from "@/lib/use-answer";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { everyClipTexts, lookAsKit, lookForEveryClip } from "../../model/this-look";

const FIRST_NAME = "My captions";
const LONGEST_NAME = 60;
export const NONE_TO_GIVE = "No other clip here can take it: there are none, or none that can be changed here.";
export const MADE_ELSEWHERE =
  "This clip was made on another machine, as the rest of its project was, and their captions are changed there.";

type Action = "keeping" | "counting" | "giving" | null;

export function ThisLook() {
  const { platform } = useEditor();
  const { view } = useSnapshot();
  const latest = useLatest();
  const [action, setAction] = useState<Action>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState(FIRST_NAME);
  const [saveFailure, setSaveFailure] = useState<string | null>(null);
  const [count, setCount] = useState<number | null>(null);

  const saveLook = platform.brandKits?.saveLook;
  const { applyToEveryClip } = platform;
  const rerenderable = view.capabilities.rerenderable;

  const openNaming = () => {
    setName(FIRST_NAME);
    setSaveFailure(null);
    setNaming(true);
  };

  const save = async () => {
    if (!saveLook) return;
    setAction("keeping");
    setSaveFailure(null);
    try {
      const kit = await latest(() => saveLook(lookAsKit(name.trim(), view.captions)));
      setNaming(false);
      setMessage(`Saved as “${kit.name}”. The Brand panel offers it now.`);
    } catch (failure) {
      setSaveFailure(errorText(failure));
    } finally {
      setAction(null);
    }
  };

  const askCount = async () => {
    setAction("counting");
    setMessage(null);
    try {
      const reached = await latest(() => applyToEveryClip(lookForEveryClip(view.captions), { dryRun: true }));
      if (reached === 0) setMessage(NONE_TO_GIVE);
      else setCount(reached);
    } catch (failure) {
      setMessage(errorText(failure));
    } finally {
      setAction(null);
    }
  };

  const give = async () => {
    setAction("giving");
    try {
      const given = await latest(() => applyToEveryClip(lookForEveryClip(view.captions)));
      setMessage(everyClipTexts(given, null).given);
    } catch (failure) {
      setMessage(errorText(failure));
    } finally {
      setAction(null);
    }
  };

  const texts = count !== null ? everyClipTexts(count, platform.everyClipReaches || null) : null;

  return (
    <section aria-label="This look" className="flex flex-col gap-2 border-b pb-3">
      <h3 className="text-sm font-medium">This look</h3>
      {saveLook && (
        <>
          <Button variant="outline" size="sm" disabled={action !== null} onClick={openNaming}>
            Save as a brand kit
          </Button>
          <p className="text-muted-foreground text-xs">
            A brand kit keeps the template, colours, capitals and size. A typeface or spacing of the look’s own, how captions
            arrive and how many words show at once stay with this clip.
          </p>
        </>
      )}
      <Button
        variant="outline"
        size="sm"
        disabled={action !== null || !rerenderable}
        title={rerenderable ? undefined : MADE_ELSEWHERE}
        onClick={() => void askCount()}
      >
        Use on every clip here
      </Button>
      {message && <p role="status">{message}</p>}
      <Dialog open={naming} onOpenChange={setNaming}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Save this look as a brand kit</DialogTitle>
            <DialogDescription>
              Its template, colours, capitals and size, under a name of its own, for the Brand panel to offer every clip after
              this one.
            </DialogDescription>
          </DialogHeader>
          <form
            className="flex flex-col gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              void save();
            }}
          >
            <Label htmlFor="look-kit-name">Name</Label>
            <Input id="look-kit-name" value={name} maxLength={LONGEST_NAME} onChange={(event) => setName(event.target.value)} />
            {saveFailure && <p className="text-xs text-destructive">{saveFailure}</p>}
            <DialogFooter>
              <Button type="button" variant="outline" onClick={() => setNaming(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={action === "keeping" || name.trim() === ""}>
                Save
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
      {texts && (
        <ConfirmDialog
          open
          onOpenChange={(open) => open || setCount(null)}
          title={texts.title}
          text={texts.text}
          confirmLabel={texts.confirm}
          onConfirm={() => void give()}
        />
      )}
    </section>
  );
}
