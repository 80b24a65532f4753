// Choices drawn as cards: one of several, or any number of.
import { cn } from "@/lib/utils";
import { RadioGroup, RadioGroupItem } from "./radio-group";

export interface CardChoice {
  value: string;
  label: string;
  hint?: string;
  extra?: string | null;
}

const CARD =
  "rounded-md border px-3 py-2 text-left text-sm transition-colors hover:bg-accent disabled:pointer-events-none disabled:opacity-50 aria-checked:border-primary aria-checked:bg-accent aria-pressed:border-primary aria-pressed:bg-accent";

function CardText({ choice }: { choice: CardChoice }) {
  return (
    <>
      <span className="block font-medium">{choice.label}</span>
      {choice.hint && <span className="block text-xs text-muted-foreground">{choice.hint}</span>}
      {choice.extra && <span className="block text-xs text-muted-foreground">{choice.extra}</span>}
    </>
  );
}

/** One of several: a radio group drawn as cards. */
export function ChoiceCards({
  label,
  choices,
  value,
  onChange,
  disabled = false,
  columns = "sm:grid-cols-3",
}: {
  label: string;
  choices: readonly CardChoice[];
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  columns?: string;
}) {
  return (
    <RadioGroup
      aria-label={label}
      value={value}
      onValueChange={onChange}
      disabled={disabled}
      className={cn("grid grid-cols-1 gap-2", columns)}
    >
      {choices.map((choice) => (
        <RadioGroupItem key={choice.value} value={choice.value} className={CARD}>
          <CardText choice={choice} />
        </RadioGroupItem>
      ))}
    </RadioGroup>
  );
}

/**
 * Any number of: toggle buttons. A toggle that may not be turned off keeps its chosen look and
 * says it cannot be turned off (aria-disabled) rather than looking unavailable.
 */
export function ToggleCards({
  label,
  choices,
  chosen,
  onToggle,
  locked = () => false,
  disabled = false,
}: {
  label: string;
  choices: readonly CardChoice[];
  chosen: readonly string[];
  onToggle: (value: string, on: boolean) => void;
  locked?: (value: string) => boolean;
  disabled?: boolean;
}) {
  return (
    <div role="group" aria-label={label} className="grid grid-cols-1 gap-2 sm:grid-cols-3">
      {choices.map((choice) => {
        const on = chosen.includes(choice.value);
        const held = on && locked(choice.value);
        return (
          <button
            key={choice.value}
            type="button"
            aria-pressed={on}
            aria-disabled={held || undefined}
            disabled={disabled}
            className={cn(CARD, held && "cursor-default hover:bg-accent")}
            onClick={() => !held && onToggle(choice.value, !on)}
          >
            <CardText choice={choice} />
          </button>
        );
      })}
    </div>
  );
}
