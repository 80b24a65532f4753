// The canvas bar's Template button: one of the user's templates given to the open clip as one step to undo.
// The dialog closes once a template is given, unless cuts that keep a layout of their own are left to offer it to.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Spinner } from "@/components/ui/spinner";
import { errorText } from "@/lib/bridge/ipc";
import { useAnswer, useLatest } from "@/lib/use-answer";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { TemplateChoice } from "../../model/template-look";
import { cutsKeepingTheirLayout, giveCutsTheLayout, templateChange } from "../../model/template-look";
import { clipDuration } from "../../model/editor-view";
import { heldNow } from "../../session/held-now";

export const alreadyLooks = (name: string) => `This clip already looks the way “${name}” asks.`;
export const keepingText = (count: number) =>
  count === 1 ? "1 cut keeps its own layout." : `${count} cuts keep their own layout.`;

export function TemplateButton() {
  const [open, setOpen] = useState(false);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <Button variant="ghost" size="sm" onClick={() => setOpen(true)}>
        Template
      </Button>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Template</DialogTitle>
          <DialogDescription>
            Gives this clip the template’s layout, brand kit and caption style, as one step to undo.
          </DialogDescription>
        </DialogHeader>
        {open && <TemplateList onDone={() => setOpen(false)} />}
      </DialogContent>
    </Dialog>
  );
}

function TemplateList({ onDone }: { onDone: () => void }) {
  const { platform, store } = useEditor();
  const snapshot = useSnapshot();
  const templates = useAnswer(() => platform.templateChoices(), [platform]);
  const latest = useLatest();
  const [applying, setApplying] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [applied, setApplied] = useState<TemplateChoice | null>(null);

  if (templates.failure !== null) return <p className="text-sm text-destructive">{templates.failure}</p>;
  if (templates.answer === null) return <Spinner />;
  if (templates.answer.length === 0)
    return (
      <p className="text-sm text-muted-foreground">No templates yet. Make one under Templates, and it will be offered here.</p>
    );

  const held = heldNow(snapshot, "video") ?? heldNow(snapshot, "captions");
  const keeping = applied ? cutsKeepingTheirLayout(snapshot.view, applied.layout) : [];

  const apply = async (template: TemplateChoice) => {
    setApplying(template.id);
    setMessage(null);
    try {
      const { brandKitId } = template;
      const kits = platform.brandKits;
      const kit = await latest(() => (brandKitId !== null && kits ? kits.adopt(brandKitId) : Promise.resolve(null)));
      const view = store.view();
      const change = templateChange(view, template, kit, clipDuration(view));
      if (!change) {
        setMessage(alreadyLooks(template.name));
        return;
      }
      store.run(change);
      if (cutsKeepingTheirLayout(store.view(), template.layout).length > 0) setApplied(template);
      else onDone();
    } catch (failure) {
      setMessage(errorText(failure));
    } finally {
      setApplying(null);
    }
  };

  const giveLayout = () => {
    const change = applied?.layout ? giveCutsTheLayout(store.view(), applied.layout) : null;
    if (change) store.run(change);
    onDone();
  };

  // Once given, the template is not offered again: only its layout, to the cuts that kept their own.
  if (applied)
    return (
      <div className="flex flex-col gap-2 text-sm">
        {keeping.length > 0 && <p role="status">{keepingText(keeping.length)}</p>}
        <div className="flex justify-end gap-2">
          <Button variant="outline" size="sm" onClick={onDone}>
            Done
          </Button>
          <Button size="sm" disabled={held !== null || keeping.length === 0} onClick={giveLayout}>
            Give them the template’s layout
          </Button>
        </div>
      </div>
    );

  return (
    <div className="flex flex-col gap-2 text-sm">
      {held && (
        <p role="status" className="text-muted-foreground">
          {held}
        </p>
      )}
      <ul aria-label="Templates" className="flex max-h-72 flex-col gap-1 overflow-y-auto">
        {templates.answer.map((template) => (
          <li key={template.id}>
            <Button
              variant="outline"
              size="sm"
              className="w-full justify-start"
              disabled={held !== null || applying !== null}
              onClick={() => void apply(template)}
            >
              {applying === template.id && <Spinner className="size-3" />}
              {template.name}
            </Button>
          </li>
        ))}
      </ul>
      {message && <p role="status">{message}</p>}
    </div>
  );
}
