// How posted clips did over a period: totals, a chart, the top clips and the platforms.
import { ArrowDownIcon, ArrowUpIcon, BarChart3Icon, CheckIcon, MinusIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { Page, PageHeader } from "@/components/page";
import { ReadFailure } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { Skeleton } from "@/components/ui/skeleton";
import { accountAnalytics } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { useLatest } from "@/lib/use-answer";
import { cn } from "@/lib/utils";
import { useShellPlatform } from "@/layout/platform";
import { useNavigate } from "@/navigation/navigation";
import { AnalyticsChart, type Point } from "./AnalyticsChart";
import { changeLine, countWord, FIRST_PERIOD, PERIODS, percent, periodLabel, platformShare } from "./analytics";

interface Totals {
  clips: number;
  views: number;
  engagement: number;
  watch_hours: number;
}
interface Report {
  has_posts: boolean;
  totals: Totals;
  deltas: Record<keyof Totals, number | null>;
  series: Point[];
  top: { id: string; title: string; views: number; project: string; engagement: number; project_id: string }[];
  platforms: { platform: string; views: number; posts: number }[];
}
interface Figures {
  days: number;
  has_connections: boolean;
  clips_made: number;
  report: Report;
}

const whole = (value: number) => value.toLocaleString();

function StatCard({ title, value, delta, days }: { title: string; value: string; delta: number | null; days: number }) {
  const change = delta === null ? null : changeLine(delta);
  return (
    <Card>
      <p className="text-sm text-muted-foreground">{title}</p>
      <p className="text-2xl font-semibold">{value}</p>
      {change && (
        <p
          className={cn(
            "mt-1 flex items-center gap-1 text-sm",
            change.direction === "up" && "text-success",
            change.direction === "down" && "text-destructive",
          )}
        >
          {change.direction === "up" ? (
            <ArrowUpIcon className="size-4" />
          ) : change.direction === "down" ? (
            <ArrowDownIcon className="size-4" />
          ) : (
            <MinusIcon className="size-4" />
          )}
          {change.text}
          <span className="text-muted-foreground">vs previous {days} days</span>
        </p>
      )}
    </Card>
  );
}

export function AnalyticsScreen() {
  const navigate = useNavigate();
  const platform = useShellPlatform();
  const latest = useLatest();
  const [days, setDays] = useState<number>(FIRST_PERIOD);
  const [asks, setAsks] = useState(0);
  const [held, setHeld] = useState<{ asked: string; figures?: Figures; failure?: string } | null>(null);
  const asked = `${days}#${asks}`;

  useEffect(() => {
    latest(() => accountAnalytics<Figures>(days)).then(
      (figures) => setHeld({ asked, figures }),
      (failure) => setHeld({ asked, failure: errorText(failure) }),
    );
  }, [days, asked, latest]);

  const current = held?.asked === asked ? held : null;
  const figures = current?.figures?.days === days ? current.figures : null;

  let body;
  if (current?.failure !== undefined) {
    body = (
      <ReadFailure title="Could not read the figures" failure={current.failure} onRetry={() => setAsks((count) => count + 1)} />
    );
  } else if (!figures) {
    body = (
      <div className="space-y-4" aria-label="Loading the figures">
        <div className="grid gap-4 md:grid-cols-4">
          {Array.from({ length: 4 }, (_, index) => (
            <Skeleton key={index} className="h-24" />
          ))}
        </div>
        <Skeleton className="h-64" />
        <Skeleton className="h-40" />
      </div>
    );
  } else if (!figures.has_connections) {
    body = (
      <Card className="text-center">
        <h2 className="text-lg font-semibold">Nothing has been posted yet</h2>
        <p className="mt-1 text-sm text-muted-foreground">
          Clips are posted from your account rather than from this machine. Connect somewhere on the QueskCut site and schedule a
          clip, and this is where you will see how it did.
        </p>
        <Button variant="link" onClick={() => void platform.openExternal("/settings/social")}>
          Open posting settings
        </Button>
      </Card>
    );
  } else if (!figures.report.has_posts) {
    body = (
      <Card className="text-center">
        <h2 className="text-lg font-semibold">No posts in this window</h2>
        <p className="mt-1 text-sm text-muted-foreground">
          {countWord(figures.clips_made, "clip")} made so far. Schedule one and its figures appear here as the platform reports
          them.
        </p>
      </Card>
    );
  } else {
    const { totals, deltas, series, top, platforms } = figures.report;
    const largest = Math.max(0, ...platforms.map((row) => row.views));
    body = (
      <div className="space-y-4">
        <div className="grid gap-4 md:grid-cols-4">
          <StatCard title="Clips made" value={whole(totals.clips)} delta={deltas.clips} days={days} />
          <StatCard title="Total views" value={whole(totals.views)} delta={deltas.views} days={days} />
          <StatCard title="Avg. engagement" value={percent(totals.engagement)} delta={deltas.engagement} days={days} />
          <StatCard title="Watch time" value={`${whole(totals.watch_hours)} h`} delta={deltas.watch_hours} days={days} />
        </div>
        <p className="text-sm text-muted-foreground">
          Watch time is an estimate: views multiplied by each clip’s length. No platform QueskCut connects to reports the real
          figure.
        </p>
        <div className="grid gap-4 lg:grid-cols-[2fr_1fr]">
          <Card>
            <h2 className="mb-3 font-semibold">Views and engagement</h2>
            <AnalyticsChart points={series} />
          </Card>
          <Card>
            <h2 className="mb-3 font-semibold">Top performing clips</h2>
            {top.length === 0 ? (
              <p className="text-sm text-muted-foreground">Nothing measured yet in this window.</p>
            ) : (
              <ol className="space-y-2">
                {top.map((clip, index) => (
                  <li key={clip.id}>
                    <button
                      type="button"
                      className="flex w-full items-start gap-3 text-left"
                      onClick={() => navigate({ name: "project", id: clip.project_id })}
                    >
                      <span className="text-muted-foreground">{index + 1}</span>
                      <span className="min-w-0 flex-1">
                        <span className="block truncate font-medium">{clip.title}</span>
                        <span className="text-sm text-muted-foreground">
                          {whole(clip.views)} views · {clip.project}
                        </span>
                      </span>
                      <span className="text-sm">{percent(clip.engagement)}</span>
                    </button>
                  </li>
                ))}
              </ol>
            )}
          </Card>
        </div>
        {platforms.length > 0 && (
          <Card>
            <h2 className="mb-3 font-semibold">By platform</h2>
            <ul className="space-y-3">
              {platforms.map((row, index) => (
                <li key={row.platform} className="space-y-1">
                  <div className="flex items-center gap-2 text-sm">
                    <span className="size-2.5 rounded-full" style={{ background: `var(--chart-${(index % 8) + 1})` }} />
                    <span className="font-medium capitalize">{row.platform}</span>
                    <span className="text-muted-foreground">
                      {whole(row.views)} views · {countWord(row.posts, "post")}
                    </span>
                  </div>
                  <div className="h-2 rounded bg-muted">
                    <div
                      className="h-2 rounded"
                      style={{ width: `${platformShare(row.views, largest)}%`, background: `var(--chart-${(index % 8) + 1})` }}
                    />
                  </div>
                </li>
              ))}
            </ul>
          </Card>
        )}
      </div>
    );
  }

  return (
    <Page>
      <PageHeader
        icon={<BarChart3Icon />}
        title="Analytics"
        actions={
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="outline">{periodLabel(days)}</Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent>
              {PERIODS.map((period) => (
                <DropdownMenuItem key={period} onSelect={() => setDays(period)}>
                  {period === days ? <CheckIcon /> : <span className="size-4" />}
                  {periodLabel(period)}
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
        }
      />
      {body}
    </Page>
  );
}
