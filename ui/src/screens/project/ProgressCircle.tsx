import { DownloadIcon, LoaderIcon } from "lucide-react";
import { formatPercent } from "@/lib/format";
import { circleShare } from "./project-view";

const SIZE = 112;
const STROKE = 8;
const RADIUS = (SIZE - STROKE) / 2;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/** How far the run has got; a spinning quarter while nothing can be said yet. */
export function ProgressCircle({ fraction, fetching }: { fraction: number | null; fetching: boolean }) {
  const known = fraction !== null;
  const share = known ? circleShare(fraction) : 0.25;
  const Icon = fetching ? DownloadIcon : LoaderIcon;
  return (
    <div
      role="progressbar"
      aria-label="How far the run has got"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={known ? Math.round(Math.min(1, Math.max(0, fraction)) * 100) : undefined}
      aria-valuetext={known ? formatPercent(fraction) : "Working"}
      className="relative inline-flex shrink-0 items-center justify-center"
      style={{ width: SIZE, height: SIZE }}
    >
      <svg
        width={SIZE}
        height={SIZE}
        aria-hidden="true"
        className={known ? "-rotate-90" : "animate-spin [animation-duration:1.6s] motion-reduce:animate-none"}
      >
        <circle cx={SIZE / 2} cy={SIZE / 2} r={RADIUS} fill="none" stroke="var(--border)" strokeWidth={STROKE} />
        <circle
          data-share={share}
          cx={SIZE / 2}
          cy={SIZE / 2}
          r={RADIUS}
          fill="none"
          stroke="var(--primary)"
          strokeWidth={STROKE}
          strokeLinecap="round"
          strokeDasharray={CIRCUMFERENCE}
          strokeDashoffset={CIRCUMFERENCE * (1 - share)}
          className="transition-[stroke-dashoffset] duration-700"
        />
      </svg>
      <span className="absolute text-2xl font-semibold tabular-nums">
        {known ? formatPercent(fraction) : <Icon aria-hidden="true" className="size-6 text-muted-foreground" />}
      </span>
    </div>
  );
}
