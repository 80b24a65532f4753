import { type Bar } from "../model/timeline-view";
import { msToPx } from "../model/timeline-zoom";

/** Bars mirrored about the middle, up to `reach` of the height each way; clip time `originMs` sits at x 0. */
export function Waveform({
  bars,
  level,
  originMs,
  heightPx,
  reach,
  className,
}: {
  bars: readonly Bar[];
  level: number;
  originMs: number;
  heightPx: number;
  reach: number;
  className: string;
}) {
  const middle = heightPx / 2;
  const path = bars
    .map((bar) => {
      const x = msToPx(bar.atMs - originMs, level);
      const w = Math.max(0.5, msToPx(bar.widthMs, level));
      const h = Math.max(0.5, bar.height * reach * heightPx);
      return `M${x.toFixed(1)} ${(middle - h).toFixed(1)}h${w.toFixed(1)}v${(2 * h).toFixed(1)}h${(-w).toFixed(1)}z`;
    })
    .join("");
  return (
    <svg aria-hidden className={`pointer-events-none absolute top-0 left-0 w-full ${className}`} height={heightPx}>
      <path d={path} />
    </svg>
  );
}
