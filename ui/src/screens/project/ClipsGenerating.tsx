import { Skeleton } from "@/components/ui/skeleton";
import { type View, ViewToggle } from "@/components/view-toggle";
import { countWithNoun } from "@/lib/format";
import { rippleDelayMs } from "./clip-card";

/** Cards to come while the run makes its first clips, one per clip asked for. */
export function ClipsGenerating({ requested, view, onView }: { requested: number; view: View; onView: (view: View) => void }) {
  const count = Math.max(1, requested);
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h3 className="font-medium">Generating {countWithNoun(count, "clip")}</h3>
          <p className="text-sm text-muted-foreground">
            We’ll notify you when your clips are ready. Feel free to keep this page open.
          </p>
        </div>
        <div className="flex items-center gap-2 text-sm text-muted-foreground">
          Show as <ViewToggle view={view} onChange={onView} noun="clips" />
        </div>
      </div>
      <div
        data-slot="placeholders"
        className={view === "grid" ? "grid grid-cols-[repeat(auto-fill,minmax(12rem,1fr))] gap-3" : "flex flex-col gap-2"}
      >
        {Array.from({ length: count }, (_, at) => (
          <Skeleton
            key={at}
            role="img"
            aria-label={`Clip ${at + 1}`}
            style={{ animationDelay: `${rippleDelayMs(at + 1)}ms` }}
            className={view === "grid" ? "aspect-[9/16]" : "h-20"}
          />
        ))}
      </div>
    </div>
  );
}
