// A titled part of a form, and a switch with its label and hint.
import { type ReactNode, useId } from "react";
import { cn } from "@/lib/utils";
import { Label } from "./label";
import { Switch } from "./switch";

/** Sections follow one another with a rule between them. */
const SECTION = "space-y-3 border-t pt-5 first:border-t-0 first:pt-0";

export function FormSection({
  title,
  hint,
  disabled = false,
  children,
}: {
  title: string;
  hint?: ReactNode;
  disabled?: boolean;
  children?: ReactNode;
}) {
  const headingId = useId();
  return (
    <section aria-labelledby={headingId} aria-disabled={disabled || undefined} className={cn(SECTION, disabled && "opacity-60")}>
      <div>
        <h3 id={headingId} className="text-sm font-semibold">
          {title}
        </h3>
        {hint && <div className="mt-0.5 text-sm whitespace-pre-line text-muted-foreground">{hint}</div>}
      </div>
      {children}
    </section>
  );
}

export function SwitchField({
  label,
  hint,
  checked,
  onChange,
  disabled = false,
  children,
}: {
  label: string;
  hint?: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  children?: ReactNode;
}) {
  const id = useId();
  return (
    <section className={cn(SECTION, disabled && "opacity-60")}>
      <div className="flex items-start justify-between gap-4">
        <div>
          <Label htmlFor={id} className="font-semibold">
            {label}
          </Label>
          {hint && <div className="mt-0.5 text-sm text-muted-foreground">{hint}</div>}
        </div>
        <Switch id={id} checked={checked} onCheckedChange={onChange} disabled={disabled} />
      </div>
      {children}
    </section>
  );
}
