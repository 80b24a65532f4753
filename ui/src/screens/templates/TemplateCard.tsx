// One template in the gallery: a sample of its captions, its name and what it is for.
import { LayoutTemplateIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import { CaptionFrame } from "@/components/caption-preview";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import type { JsonObject } from "@/lib/bridge/types";
import { DELETE_TEXT, deleteTitle, isBuiltIn } from "./template-form";

/** Captions in a template's style with no brand laid over them. */
const NEUTRAL_LOOK = { highlight: null, text: null, outline: null, uppercase: false, scale: 1 };

export function TemplatePreview({ template, width }: { template: JsonObject; width: number }) {
  const style = typeof template.caption_style === "string" ? template.caption_style : null;
  const frame = style && (
    <CaptionFrame
      styleName={style}
      brand={NEUTRAL_LOOK}
      words={["Every", "word", "lands"]}
      width={width}
      label="Caption sample"
    />
  );
  return (
    frame || (
      <div
        className="flex items-center justify-center rounded-lg border bg-muted text-muted-foreground"
        style={{ width, height: (width * 16) / 9 }}
      >
        <LayoutTemplateIcon className="size-8" aria-hidden="true" />
      </div>
    )
  );
}

export function TemplateCard({
  template,
  onOpen,
  onUse,
  onDelete,
}: {
  template: JsonObject;
  onOpen: () => void;
  onUse: () => void;
  /** None: the card offers no delete (built-ins, and the related cards of a page). */
  onDelete?: () => void;
}) {
  const [asking, setAsking] = useState(false);
  const name = String(template.name ?? "");
  const builtIn = isBuiltIn(template);
  return (
    <Card className="flex gap-4 p-4" data-testid="template-card">
      {/* The name opens it from the keyboard; the picture is the pointer's larger target. */}
      <button type="button" tabIndex={-1} aria-hidden="true" className="shrink-0" onClick={onOpen}>
        <TemplatePreview template={template} width={96} />
      </button>
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        <div className="flex items-start gap-2">
          <button type="button" className="min-w-0 text-left font-semibold hover:underline" onClick={onOpen}>
            {name}
          </button>
          {!builtIn && <Badge variant="secondary">Yours</Badge>}
        </div>
        {typeof template.description === "string" && (
          <p className="line-clamp-2 text-sm text-muted-foreground">{template.description}</p>
        )}
        <div className="mt-auto flex items-center gap-2">
          <Button size="sm" onClick={onUse}>
            Use template
          </Button>
          {!builtIn && onDelete && (
            <Button size="icon" variant="ghost" aria-label={`Delete ${name}`} onClick={() => setAsking(true)}>
              <Trash2Icon />
            </Button>
          )}
        </div>
      </div>
      {onDelete && <DeleteTemplateDialog name={name} open={asking} onOpenChange={setAsking} onConfirm={onDelete} />}
    </Card>
  );
}

/** Asks before a template goes, from its card or its own page. */
export function DeleteTemplateDialog({
  name,
  open,
  onOpenChange,
  onConfirm,
}: {
  name: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
}) {
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      title={deleteTitle(name)}
      text={DELETE_TEXT}
      confirmLabel="Delete"
      onConfirm={onConfirm}
    />
  );
}
