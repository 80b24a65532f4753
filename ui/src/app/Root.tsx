import { type ReactNode, useCallback, useEffect, useRef, useState } from "react";
import { useScreenHeadingFocus } from "@/components/focus";
import { OutputNotices } from "@/components/output-notices";
import { JobsProvider, useLibrary, useQueue } from "@/jobs/JobsProvider";
import { AppLayout } from "@/layout/AppLayout";
import { Band } from "@/layout/Band";
import { PlaybackBand } from "@/layout/PlaybackBand";
import type { EntryName } from "@/layout/routes";
import { NO_ACCOUNT } from "@/lib/account";
import { stoppedExports } from "@/lib/bridge/commands";
import { useAnswer } from "@/lib/use-answer";
import { NavigationProvider, useNavigate } from "@/navigation/navigation";
import type { Screen } from "@/navigation/screens";
import { UpdateBanner } from "@/screens/setup/UpdateBanner";
import type { UpdateOffers } from "@/screens/setup/use-update-offer";
import { OpeningBands } from "./OpeningBands";
import { screenAddress, screenAt } from "./screen-address";
import { placeOf } from "./screen-table";

/** The current screen with what every screen reads: navigation and the live job state. */
export function Root({ updates }: { updates: UpdateOffers }) {
  const [screen, navigate] = useScreenAddress();
  useScreenHeadingFocus(screenAddress(screen));
  const place = placeOf(screen);
  const shown = <place.Component screen={screen} />;
  return (
    <NavigationProvider navigate={navigate}>
      <OutputNotices />
      <JobsProvider>
        {place.bare ? (
          shown
        ) : (
          <MainFrame entry={place.entry} updates={updates}>
            {shown}
          </MainFrame>
        )}
      </JobsProvider>
    </NavigationProvider>
  );
}

/**
 * The current screen, kept in the page's address: a reload or the browser's
 * Back and Forward come back to the screen it names.
 */
function useScreenAddress(): [Screen, (screen: Screen) => void] {
  const [screen, setScreen] = useState<Screen>(() => screenAt(window.location.hash) ?? { name: "home" });
  const shown = useRef(screen);
  const show = useCallback((next: Screen) => {
    shown.current = next;
    setScreen(next);
  }, []);
  useEffect(() => {
    const follow = () => {
      // The screen just shown keeps what was handed to it in passing.
      if (window.location.hash === screenAddress(shown.current)) return;
      show(screenAt(window.location.hash) ?? { name: "home" });
    };
    window.addEventListener("hashchange", follow);
    return () => window.removeEventListener("hashchange", follow);
  }, [show]);
  const navigate = useCallback(
    (next: Screen) => {
      show(next);
      const address = screenAddress(next);
      if (window.location.hash !== address) window.location.hash = address;
    },
    [show],
  );
  return [screen, navigate];
}

/** The sidebar and header around a screen, with the lines the program shows above every screen. */
function MainFrame({ entry, updates, children }: { entry: EntryName; updates: UpdateOffers; children: ReactNode }) {
  const navigate = useNavigate();
  const { digest, failure } = useLibrary();
  const queue = useQueue();
  const stopped = useAnswer(() => stoppedExports(), []);
  return (
    <AppLayout
      entry={entry}
      navigate={navigate}
      account={NO_ACCOUNT}
      notices={digest?.notices ?? []}
      stoppedExports={stopped.answer ?? []}
    >
      <UpdateBanner updates={updates} running={queue.running !== null} />
      <div data-slot="main-area" className="min-h-0 flex-1 overflow-y-auto">
        {failure && <Band tone="destructive" text={failure} />}
        <OpeningBands />
        <PlaybackBand />
        {children}
      </div>
    </AppLayout>
  );
}
