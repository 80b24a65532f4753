import { CircleArrowDownIcon, CircleCheckIcon, Loader2Icon } from "lucide-react";
import { type ReactNode, useId, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { revealPath } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { appVersion } from "@/lib/bridge/shell-facilities";
import { useAnswer } from "@/lib/use-answer";
import type { UpdateOffer, UpdateOffers } from "./use-update-offer";

// On Windows the installer closes the program itself; elsewhere the package is only checked here.
const INSTALLING_NOTE = navigator.userAgent.includes("Windows")
  ? "Downloading and checking it. QueskCut then closes and opens again to finish."
  : "Downloading and checking its signature.";

function statusOf(
  offer: UpdateOffer,
  running: boolean,
  runningVersion: string | null,
): { icon: ReactNode; lead: string; note: string | null } {
  switch (offer.phase) {
    case "available":
      return {
        icon: <CircleArrowDownIcon className="size-4 shrink-0" aria-hidden="true" />,
        lead: `QueskCut ${offer.version} is available.`,
        note: running ? "It can be installed when your run finishes." : runningVersion && `You have ${runningVersion}.`,
      };
    case "installing":
      return {
        icon: <Loader2Icon className="size-4 shrink-0 animate-spin" aria-hidden="true" />,
        lead: `Installing QueskCut ${offer.version}…`,
        note: INSTALLING_NOTE,
      };
    case "installed":
      return {
        icon: <CircleCheckIcon className="size-4 shrink-0 text-success" aria-hidden="true" />,
        // A package kept for the package manager is installed by the user, then the program restarts.
        lead: offer.package ? `QueskCut ${offer.version} is downloaded and verified.` : `QueskCut ${offer.version} is installed.`,
        note: offer.package
          ? "Install it with your package manager, then restart."
          : running
            ? "Restart once your run finishes."
            : "Restart before your next run.",
      };
  }
}

function showPackage(path: string) {
  revealPath(path).catch((failure) => toast.error(errorText(failure)));
}

/** The update offer across the top of the main view; nothing when there is none. */
export function UpdateBanner({ updates, running }: { updates: UpdateOffers; running: boolean }) {
  // The version of the program that runs now, as the shell tells it; none until it does.
  const runningVersion = useAnswer(appVersion, []).answer;
  const [notesOpen, setNotesOpen] = useState(false);
  const notesId = useId();

  const { offer } = updates;
  if (!offer) return null;
  const { icon, lead, note } = statusOf(offer, running, runningVersion);
  const notes = offer.phase === "available" ? offer.notes : null;

  return (
    <section
      aria-label="QueskCut update"
      data-slot="update-banner"
      className="flex flex-wrap items-center gap-x-3 gap-y-2 border-b bg-card px-4 py-2 text-sm text-card-foreground md:px-7 lg:px-8"
    >
      {icon}
      <div className="flex min-w-0 flex-1 flex-wrap items-baseline gap-x-2">
        <span role="status">
          <strong className="font-semibold">{lead}</strong> {note && <span className="text-muted-foreground">{note}</span>}
        </span>
        {notes && (
          <Button
            variant="link"
            className="h-auto p-0"
            aria-expanded={notesOpen}
            aria-controls={notesId}
            onClick={() => setNotesOpen((open) => !open)}
          >
            What's new
          </Button>
        )}
      </div>
      {offer.phase !== "installing" && (
        <div className="flex flex-wrap gap-2">
          <Button size="sm" variant="outline" onClick={updates.later}>
            Later
          </Button>
          {offer.phase === "available" ? (
            <Button size="sm" disabled={running} onClick={updates.install}>
              Install update
            </Button>
          ) : (
            <>
              {offer.package && (
                <Button size="sm" variant="outline" onClick={() => showPackage(offer.package!)}>
                  Show the package
                </Button>
              )}
              <Button size="sm" disabled={running} onClick={updates.restart}>
                Restart now
              </Button>
            </>
          )}
        </div>
      )}
      {notes && (
        <div
          id={notesId}
          hidden={!notesOpen}
          className="max-h-40 basis-full overflow-y-auto whitespace-pre-line text-muted-foreground"
        >
          {notes}
        </div>
      )}
    </section>
  );
}
