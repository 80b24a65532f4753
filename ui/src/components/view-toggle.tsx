import { LayoutGridIcon, ListIcon } from "lucide-react";
import { Button } from "@/components/ui/button";

export type View = "grid" | "list";

const VIEWS = [
  { view: "grid", label: "Grid view", Icon: LayoutGridIcon },
  { view: "list", label: "List view", Icon: ListIcon },
] as const;

export function ViewToggle({ view, onChange }: { view: View; onChange: (view: View) => void }) {
  return (
    <div role="group" aria-label="View" className="inline-flex rounded-md border p-0.5">
      {VIEWS.map(({ view: option, label, Icon }) => (
        <Button
          key={option}
          size="icon-sm"
          variant={view === option ? "secondary" : "ghost"}
          aria-label={label}
          aria-pressed={view === option}
          onClick={() => onChange(option)}
        >
          <Icon />
        </Button>
      ))}
    </div>
  );
}
