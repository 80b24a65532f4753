import { cn } from "@/lib/utils";
import { stateLabel, stateTone, type Tone } from "@/lib/job-display";

const TONES: Record<Tone, string> = {
  neutral: "bg-muted text-muted-foreground",
  progress: "bg-info/15 text-info",
  // Darkened on a light ground, where the plain colour is too faint to read at this size.
  success: "bg-success/15 text-[color-mix(in_oklab,var(--success),black_30%)] dark:text-success",
  destructive: "bg-destructive/15 text-destructive",
};

/** The state's label in its tone's colours; a pulsing dot while work goes on. */
export function StateBadge({ state, className }: { state: string; className?: string }) {
  const tone = stateTone(state);
  return (
    <span
      data-slot="state-badge"
      data-tone={tone}
      className={cn(
        "inline-flex w-fit shrink-0 items-center gap-1.5 whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium",
        TONES[tone],
        className,
      )}
    >
      {tone === "progress" && <span aria-hidden="true" className="size-1.5 animate-pulse rounded-full bg-current" />}
      {stateLabel(state)}
    </span>
  );
}
