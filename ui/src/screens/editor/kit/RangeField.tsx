import { useId } from "react";

interface RangeFieldProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  /** The value as the panel writes it beside the label. */
  shown: string;
  disabled?: boolean;
  onChange: (value: number) => void;
}

/** A labelled slider with its value written beside it. */
export function RangeField({ label, value, min, max, step, shown, disabled, onChange }: RangeFieldProps) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center justify-between text-xs">
        <label htmlFor={id}>{label}</label>
        <span className="tabular-nums text-muted-foreground">{shown}</span>
      </div>
      <input
        id={id}
        type="range"
        className="w-full accent-primary disabled:opacity-50"
        value={value}
        min={min}
        max={max}
        step={step}
        disabled={disabled}
        onChange={(event) => onChange(Number(event.target.value))}
      />
    </div>
  );
}
