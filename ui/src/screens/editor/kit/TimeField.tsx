import { useId, useState } from "react";
import { Input } from "@/components/ui/input";
import { formatTimecode, parseTimecode } from "../model/timecode";

interface TimeFieldProps {
  label: string;
  valueMs: number;
  frameRate: number | null;
  disabled?: boolean;
  /** Called with the typed time (null: unreadable) when the field is left with a changed text. */
  onLeave: (valueMs: number | null) => void;
}

/** A time typed as a timecode; the field shows the current value again once it is left. */
export function TimeField({ label, valueMs, frameRate, disabled, onLeave }: TimeFieldProps) {
  const id = useId();
  const shown = formatTimecode(valueMs, frameRate);
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <div className="flex items-center justify-between gap-2 text-xs">
      <label htmlFor={id} className="whitespace-nowrap">
        {label}
      </label>
      <Input
        id={id}
        className="h-7 w-32 font-mono text-xs"
        value={typed ?? shown}
        disabled={disabled}
        onChange={(event) => setTyped(event.target.value)}
        onKeyDown={(event) => event.key === "Enter" && event.currentTarget.blur()}
        onBlur={() => {
          if (typed !== null && typed !== shown) onLeave(parseTimecode(typed, frameRate));
          setTyped(null);
        }}
      />
    </div>
  );
}
