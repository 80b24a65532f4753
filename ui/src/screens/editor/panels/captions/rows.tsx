// The captions panel's rows: a switch, a colour and a titled section.
import type { ReactNode } from "react";
import { Switch } from "@/components/ui/switch";

export function SwitchRow(props: {
  label: string;
  checked: boolean;
  disabled: boolean;
  reason: string | null;
  onChange: (on: boolean) => void;
}) {
  return (
    <div className="flex items-center gap-2" title={props.reason ?? undefined}>
      <Switch aria-label={props.label} checked={props.checked} disabled={props.disabled} onCheckedChange={props.onChange} />
      <span>{props.label}</span>
    </div>
  );
}

export function ColourRow(props: { label: string; value: string; disabled: boolean; onChange: (colour: string) => void }) {
  return (
    <label className="flex items-center justify-between gap-2">
      {props.label}
      <input
        type="color"
        aria-label={props.label}
        value={props.value}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.target.value)}
      />
    </label>
  );
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2 border-b pb-3">
      <h3 className="text-sm font-medium">{title}</h3>
      {children}
    </section>
  );
}
