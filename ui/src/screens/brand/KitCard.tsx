// One brand kit in the list: its sample caption, colours, line and watermark.
import { PencilIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import { CaptionFrame } from "@/components/caption-preview";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import type { JsonObject } from "@/lib/bridge/types";
import { COLOUR_FIELDS, deleteKitText, kitCardLine } from "./brand-kit-form";

export function KitCard({ kit, onEdit, onDelete }: { kit: JsonObject; onEdit: () => void; onDelete: () => void }) {
  const [asking, setAsking] = useState(false);
  const name = String(kit.name ?? "");
  const style = typeof kit.caption_style === "string" ? kit.caption_style : null;
  const colour = (value: unknown) => (typeof value === "string" ? value : null);
  return (
    <Card className="flex items-start gap-4" data-testid="brand-kit-card">
      {style && (
        <CaptionFrame
          className="hidden md:block"
          styleName={style}
          brand={{
            highlight: colour(kit.highlight),
            text: colour(kit.text),
            outline: colour(kit.outline),
            uppercase: kit.uppercase === true,
            scale: typeof kit.scale === "number" ? kit.scale : 1,
          }}
          words={["Every", "word", "lands"]}
          width={95}
          label={`${name} caption sample`}
        />
      )}
      <div className="min-w-0 flex-1 space-y-2">
        <div className="flex items-center gap-2">
          <h2 className="font-semibold">{name}</h2>
          {kit.is_default === true && <Badge variant="brand">Default</Badge>}
        </div>
        <div className="flex flex-wrap gap-2">
          {COLOUR_FIELDS.map(({ field, label }) => {
            const value = colour(kit[field]);
            return (
              value && (
                <span key={field} className="inline-flex items-center gap-1.5 rounded-full border px-2 py-0.5 text-xs">
                  <span className="size-3 rounded-full border" style={{ background: value }} aria-hidden="true" />
                  {label}
                  <span className="font-mono text-muted-foreground">{value}</span>
                </span>
              )
            );
          })}
        </div>
        <p className="text-sm text-muted-foreground">{kitCardLine(kit)}</p>
      </div>
      {typeof kit.logo_url === "string" && (
        <img src={kit.logo_url} alt={`${name} watermark`} className="size-12 rounded border object-contain" />
      )}
      <div className="flex gap-1">
        <Button variant="outline" size="sm" onClick={onEdit}>
          <PencilIcon />
          Edit
        </Button>
        <Button variant="ghost" size="icon-sm" aria-label={`Delete ${name}`} onClick={() => setAsking(true)}>
          <Trash2Icon />
        </Button>
      </div>
      <ConfirmDialog
        open={asking}
        onOpenChange={setAsking}
        title={`Delete “${name}”?`}
        text={deleteKitText(typeof kit.projects_count === "number" ? kit.projects_count : 0)}
        confirmLabel="Delete"
        onConfirm={onDelete}
      />
    </Card>
  );
}
