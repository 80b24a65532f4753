import { CheckCircle2Icon } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Spinner } from "@/components/ui/spinner";
import { countWithNoun, formatBytes, formatLongClock } from "@/lib/format";
import { siteName, spaceShortfall } from "./link-source";
import type { useLinkChecker } from "./use-link-checker";

type Checker = ReturnType<typeof useLinkChecker>;

const SUPPORTED = "YouTube, Facebook, Instagram, Twitch, Dailymotion, Vimeo and most other video sites are supported.";
const FETCHED_HERE = "The recording is fetched to this machine and processed here.";
const CHECK_LINK = "Make sure the link is correct and publicly accessible.";
const CHECK_CONNECTION = "Check your connection and try again.";

/** The site, the length and the chapters of a found video, as the status shows them. */
function foundParts(checker: Checker): string[] {
  const listing = checker.listing;
  if (!listing) return [];
  const parts = [siteName(listing.source), formatLongClock(listing.duration_ms)];
  if (listing.chapters.length >= 2) parts.push(countWithNoun(listing.chapters.length, "chapter"));
  return parts;
}

function spokenStatus(checker: Checker): string {
  switch (checker.stage) {
    case "checking":
      return "Checking link";
    case "valid":
      return `Video found. ${foundParts(checker).join(", ")}. ${checker.listing?.title ?? ""}`;
    case "invalid":
      return `${checker.reason}. ${CHECK_LINK}`;
    case "unreachable":
      return checker.reason?.endsWith("try again.") ? checker.reason : `${checker.reason} ${CHECK_CONNECTION}`;
    default:
      return "";
  }
}

/** Why the link cannot be used, with the one step that may help. */
function LinkProblem({ reason, action, onAction }: { reason: ReactNode; action: string; onAction: () => void }) {
  return (
    <p className="flex items-center gap-2 text-sm text-destructive">
      <span>{reason}</span>
      <Button size="sm" variant="outline" onClick={onAction}>
        {action}
      </Button>
    </p>
  );
}

function LinkStatus({ checker }: { checker: Checker }) {
  switch (checker.stage) {
    case "checking":
      return (
        <p className="flex items-center gap-2 text-sm text-muted-foreground">
          <Spinner /> Checking link...
        </p>
      );
    case "valid":
      return (
        <p className="flex items-center gap-2 text-sm">
          <CheckCircle2Icon className="size-4 text-chart-2" />
          {["Video found", ...foundParts(checker)].join(" · ")}
        </p>
      );
    case "invalid":
      return <LinkProblem reason={checker.reason} action="Try a different link" onAction={checker.clear} />;
    case "unreachable":
      return <LinkProblem reason={checker.reason} action="Retry" onAction={checker.checkNow} />;
    default:
      return null;
  }
}

function underField(checker: Checker): string {
  if (checker.stage === "valid" && checker.listing) return checker.listing.title;
  if (checker.stage === "invalid") return CHECK_LINK;
  if (checker.stage === "unreachable") return checker.reason?.endsWith("try again.") ? FETCHED_HERE : CHECK_CONNECTION;
  return `${SUPPORTED} ${FETCHED_HERE}`;
}

export function LinkSource({ checker, freeBytes }: { checker: Checker; freeBytes: number | null }) {
  const size = checker.stage === "valid" ? (checker.listing?.filesize_approx ?? null) : null;
  const short = spaceShortfall(freeBytes, size);
  return (
    <div data-slot="link-source" className="space-y-3 rounded-lg border border-dashed p-6">
      <div className="text-center">
        <p className="text-lg font-semibold">Paste a video link</p>
        <p className="text-sm text-muted-foreground">Add a link from YouTube, Vimeo, TikTok, or other supported platforms.</p>
      </div>
      <Input
        aria-label="Video link"
        className="w-full font-normal"
        placeholder="Paste your video link here..."
        value={checker.text}
        onChange={(event) => checker.edit(event.target.value, (event.nativeEvent as InputEvent).inputType === "insertFromPaste")}
        onKeyDown={(event) => {
          if (event.key === "Enter") checker.checkNow();
        }}
      />
      <LinkStatus checker={checker} />
      <p className="text-xs text-muted-foreground">{underField(checker)}</p>
      {short !== null && size !== null && (
        <p className="text-sm text-amber-600">
          {`This may not fit. Fetching and processing it needs roughly ${formatBytes(size * 3)} and there is ${formatBytes(freeBytes ?? 0)} free — about ${formatBytes(short)} short. You can carry on, but the run may stop partway.`}
        </p>
      )}
      <p className="sr-only" role="status">
        {spokenStatus(checker)}
      </p>
    </div>
  );
}
