// Views as bars and engagement as a line, one above the other, with a table beside.
import { type PointerEvent, type ReactNode, useState } from "react";
import { barWidth, CHART_WIDTH, dateMarks, figure, percent, pickedPoint } from "./analytics";

export interface Point {
  date: string;
  views: number;
  engagement: number;
}

const VIEWS_HEIGHT = 160;
const LINE_HEIGHT = 110;
const shortDate = (date: string) => new Date(date).toLocaleDateString(undefined, { month: "short", day: "numeric" });

/** One titled plot over the shared time axis; both follow the same pointer. */
function Plot({
  name,
  peak,
  height,
  className,
  guides,
  onTrack,
  onLeave,
  children,
}: {
  name: string;
  peak: string;
  height: number;
  className: string;
  guides: number[];
  onTrack: (event: PointerEvent<SVGSVGElement>) => void;
  onLeave: () => void;
  children: ReactNode;
}) {
  return (
    <>
      <p className="text-sm">
        {name} · peak {peak}
      </p>
      <svg
        role="img"
        aria-label={`${name} over time. Peak ${peak}.`}
        viewBox={`0 0 ${CHART_WIDTH} ${height}`}
        preserveAspectRatio="none"
        className={`${className} w-full`}
        onPointerMove={onTrack}
        onPointerLeave={onLeave}
      >
        {guides.map((y) => (
          <line key={y} x1={0} x2={CHART_WIDTH} y1={y} y2={y} className="stroke-border" />
        ))}
        {children}
      </svg>
    </>
  );
}

export function AnalyticsChart({ points }: { points: Point[] }) {
  const [picked, setPicked] = useState<number | null>(null);
  if (points.length === 0) return <p className="text-sm text-muted-foreground">Nothing was measured in this window.</p>;
  const views = figure(
    points.map((point) => point.views),
    VIEWS_HEIGHT,
    1,
  );
  const line = figure(
    points.map((point) => point.engagement),
    LINE_HEIGHT,
    0.01,
  );
  const width = barWidth(points.length);
  const viewsPeak = views.max.toLocaleString();
  const linePeak = percent(line.max);
  const pointer = {
    onTrack: (event: PointerEvent<SVGSVGElement>) => {
      const box = event.currentTarget.getBoundingClientRect();
      setPicked(pickedPoint((event.clientX - box.left) / box.width, points.length));
    },
    onLeave: () => setPicked(null),
  };
  const path = points.map((point, index) => `${index === 0 ? "M" : "L"}${line.x(index)},${line.y(point.engagement)}`).join(" ");
  const chosen = picked === null ? null : points[picked];

  return (
    <div className="space-y-2">
      <Plot name="Views" peak={viewsPeak} height={VIEWS_HEIGHT} className="h-40" guides={views.guides} {...pointer}>
        {points.map((point, index) => {
          const top = Math.min(views.y(point.views), views.guides[2] - 1);
          return (
            <rect
              key={point.date}
              x={views.x(index) - width / 2}
              y={top}
              width={width}
              height={views.guides[2] - top}
              rx={2}
              style={{ fill: "var(--chart-1)", opacity: picked === null || picked === index ? 1 : 0.4 }}
            />
          );
        })}
        {picked !== null && (
          <line
            x1={views.x(picked)}
            x2={views.x(picked)}
            y1={0}
            y2={VIEWS_HEIGHT}
            strokeDasharray="4 4"
            className="stroke-foreground"
          />
        )}
      </Plot>
      <Plot name="Engagement" peak={linePeak} height={LINE_HEIGHT} className="h-28" guides={line.guides} {...pointer}>
        <path
          d={path}
          fill="none"
          strokeWidth={2}
          strokeLinejoin="round"
          strokeLinecap="round"
          style={{ stroke: "var(--chart-2)" }}
        />
        {picked !== null && chosen && (
          <circle cx={line.x(picked)} cy={line.y(chosen.engagement)} r={5} style={{ fill: "var(--chart-2)" }} />
        )}
      </Plot>
      {chosen && (
        <p role="tooltip" className="text-sm">
          {shortDate(chosen.date)} · {chosen.views.toLocaleString()} views · {percent(chosen.engagement)}
        </p>
      )}
      <div className="flex justify-between text-xs text-muted-foreground">
        {dateMarks(points.length).map((index) => (
          <span key={index}>{shortDate(points[index].date)}</span>
        ))}
      </div>
      <details>
        <summary className="cursor-pointer text-sm">View as a table</summary>
        <table className="mt-2 w-full text-sm">
          <thead>
            <tr>
              <th className="text-left">Date</th>
              <th className="text-right">Views</th>
              <th className="text-right">Engagement</th>
            </tr>
          </thead>
          <tbody>
            {points.map((point) => (
              <tr key={point.date}>
                <td>{shortDate(point.date)}</td>
                <td className="text-right">{point.views.toLocaleString()}</td>
                <td className="text-right">{percent(point.engagement)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
    </div>
  );
}
