// The one update offer of the page: checked at start and every six hours,
// installed and restarted only when the user asks.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { checkForUpdate, installUpdate, restartAfterUpdate } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { useLatest } from "@/lib/use-answer";
import type { UpdateStatus } from "@/lib/bridge/types";

export const CHECK_EVERY_MS = 21_600_000;
export const UP_TO_DATE = "QueskCut is up to date.";

export interface UpdateOffer {
  phase: "available" | "installing" | "installed";
  version: string;
  /** Release notes; only an available release has them. */
  notes: string | null;
  /** Where an installed release waits for the package manager, when the program kept it. */
  package?: string;
}

export interface UpdateOffers {
  /** Null when there is none, or when it was put off with `later`. */
  offer: UpdateOffer | null;
  install: () => Promise<void>;
  restart: () => Promise<void>;
  later: () => void;
  /** A release installed from elsewhere (the setup screen): shown as installed, also after `later`. */
  installedElsewhere: (version: string, packagePath?: string | null) => void;
}

export function offerFromAnswer(answer: UpdateStatus): UpdateOffer | null {
  if (!answer.available || !answer.version) return null;
  return { phase: "available", version: answer.version, notes: answer.notes ?? null };
}

function installedOffer(version: string, packagePath?: string | null): UpdateOffer {
  return { phase: "installed", version, notes: null, ...(packagePath ? { package: packagePath } : {}) };
}

export function useUpdateOffer(): UpdateOffers {
  const [offer, setOfferState] = useState<UpdateOffer | null>(null);
  const [hidden, setHidden] = useState(false);
  // Read by the check and by `install` between renders, so a second click finds "installing" at once.
  const current = useRef<UpdateOffer | null>(null);
  const setOffer = useCallback((next: UpdateOffer | null) => {
    current.current = next;
    setOfferState(next);
  }, []);

  const latestCheck = useLatest();

  useEffect(() => {
    const check = () =>
      latestCheck(checkForUpdate).then(
        (answer) => {
          // An install under way or done is not undone by a later check.
          if (current.current?.phase !== "installing" && current.current?.phase !== "installed") {
            setOffer(offerFromAnswer(answer));
          }
        },
        () => undefined,
      );
    check();
    const timer = window.setInterval(check, CHECK_EVERY_MS);
    return () => window.clearInterval(timer);
  }, [setOffer, latestCheck]);

  const install = useCallback(async () => {
    const kept = current.current;
    if (kept?.phase !== "available") return;
    setOffer({ phase: "installing", version: kept.version, notes: null });
    try {
      const answer = await installUpdate();
      if (answer.installed && answer.version) {
        setOffer(installedOffer(answer.version, answer.package));
        return;
      }
      const next = offerFromAnswer(answer);
      setOffer(next);
      if (!next) toast.success(UP_TO_DATE);
    } catch (failure) {
      setOffer(kept);
      toast.error(errorText(failure));
    }
  }, [setOffer]);

  const restart = useCallback(async () => {
    try {
      await restartAfterUpdate();
    } catch (failure) {
      toast.error(errorText(failure));
    }
  }, []);

  const later = useCallback(() => setHidden(true), []);

  const installedElsewhere = useCallback(
    (version: string, packagePath: string | null = null) => {
      setOffer(installedOffer(version, packagePath));
      setHidden(false);
    },
    [setOffer],
  );

  return { offer: hidden ? null : offer, install, restart, later, installedElsewhere };
}
