// The one caption style picker of the forms: each style a card with its name,
// its hint and a small sample drawn in it.
import { type CaptionBrand, captionStyleHint, captionStyleLabel } from "@/lib/caption-styles";
import { cn } from "@/lib/utils";
import { RadioGroup, RadioGroupItem } from "./ui/radio-group";
import { CaptionFrame } from "./caption-preview";

export function CaptionStyleChoices({
  label,
  styles,
  value,
  onChange,
  disabled,
  brand,
  words,
  width,
}: {
  label: string;
  styles: readonly string[];
  value: string;
  onChange: (name: string) => void;
  disabled: boolean;
  brand: CaptionBrand;
  /** The sample's words; the second is drawn as the one being spoken. */
  words: string[];
  width: number;
}) {
  return (
    <RadioGroup
      aria-label={label}
      value={value}
      onValueChange={onChange}
      disabled={disabled}
      className="grid grid-cols-1 gap-2 sm:grid-cols-2"
    >
      {styles.map((style) => {
        const name = captionStyleLabel(style);
        const hint = captionStyleHint(style);
        const text = hint ? `${name} — ${hint}` : name;
        return (
          <RadioGroupItem
            key={style}
            value={style}
            aria-label={text}
            className={cn(
              "flex items-center gap-3 rounded-md border p-2 text-left text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-50",
              style === value && "border-primary bg-accent",
            )}
          >
            <CaptionFrame styleName={style} brand={brand} words={words} width={width} label={name} />
            <span>{text}</span>
          </RadioGroupItem>
        );
      })}
    </RadioGroup>
  );
}
