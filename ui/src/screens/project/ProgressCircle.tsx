import { DownloadIcon, LoaderIcon } from "lucide-react";
import { UsageRing } from "@/components/ui/progress";
import { formatPercent } from "@/lib/format";
import { circleShare } from "./project-view";

const SIZE = 112;
const UNKNOWN_ARC = 0.25;

/** How far the run has got; a spinning quarter while nothing can be said yet. */
export function ProgressCircle({ fraction, fetching }: { fraction: number | null; fetching: boolean }) {
  const known = fraction !== null;
  const Icon = fetching ? DownloadIcon : LoaderIcon;
  return (
    <div
      role="progressbar"
      aria-label="How far the run has got"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={known ? Math.round(Math.min(1, Math.max(0, fraction)) * 100) : undefined}
      aria-valuetext={known ? formatPercent(fraction) : "Working"}
      className="relative shrink-0"
    >
      {known ? (
        <UsageRing used={circleShare(fraction)} allocation={1} size={SIZE} transitionMs={700}>
          <span className="text-2xl font-semibold tabular-nums">{formatPercent(fraction)}</span>
        </UsageRing>
      ) : (
        <>
          <div className="animate-spin [animation-duration:1.6s] motion-reduce:animate-none">
            <UsageRing used={UNKNOWN_ARC} allocation={1} size={SIZE} />
          </div>
          <Icon aria-hidden="true" className="absolute inset-0 m-auto size-6 text-muted-foreground" />
        </>
      )}
    </div>
  );
}
