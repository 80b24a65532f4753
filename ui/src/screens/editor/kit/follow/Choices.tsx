import { Button } from "@/components/ui/button";

/** A row of buttons of which one is chosen. */
export function Choices<T extends string | number>({
  label,
  choices,
  chosen,
  disabled,
  title,
  onChoose,
}: {
  label: string;
  choices: readonly { value: T; label: string }[];
  chosen: T | null;
  disabled?: boolean;
  /** Why the choices are held, shown over them. */
  title?: string;
  onChoose: (value: T) => void;
}) {
  return (
    <div role="radiogroup" aria-label={label} title={title} className="flex flex-wrap gap-1">
      {choices.map((choice) => (
        <Button
          key={choice.value}
          role="radio"
          aria-checked={chosen === choice.value}
          variant={chosen === choice.value ? "secondary" : "ghost"}
          size="sm"
          disabled={disabled}
          onClick={() => chosen !== choice.value && onChoose(choice.value)}
        >
          {choice.label}
        </Button>
      ))}
    </div>
  );
}
