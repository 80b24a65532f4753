import { LayoutGridIcon, ListIcon } from "lucide-react";
import { Button } from "@/components/ui/button";

export type View = "grid" | "list";

const VIEWS = [
  { view: "grid", label: "Grid view", Icon: LayoutGridIcon },
  { view: "list", label: "List view", Icon: ListIcon },
] as const;

/** With a noun, each button says what it shows: "Show media as a grid". */
export function ViewToggle({ view, onChange, noun }: { view: View; onChange: (view: View) => void; noun?: string }) {
  return (
    <div role="group" aria-label="View" className="inline-flex rounded-md border p-0.5">
      {VIEWS.map(({ view: option, label, Icon }) => (
        <Button
          key={option}
          size="icon-sm"
          variant={view === option ? "secondary" : "ghost"}
          aria-label={noun ? `Show ${noun} as a ${option}` : label}
          aria-pressed={view === option}
          onClick={() => onChange(option)}
        >
          <Icon />
        </Button>
      ))}
    </div>
  );
}
