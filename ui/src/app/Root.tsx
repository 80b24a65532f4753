import { type ReactNode, useState } from "react";
import { JobsProvider, useLibrary, useQueue } from "@/jobs/JobsProvider";
import { AppLayout } from "@/layout/AppLayout";
import { Band } from "@/layout/Band";
import { PlaybackBand } from "@/layout/PlaybackBand";
import type { EntryName } from "@/layout/routes";
import { NO_ACCOUNT } from "@/lib/account";
import { NavigationProvider, useNavigate } from "@/navigation/navigation";
import type { Screen } from "@/navigation/screens";
import { UpdateBanner } from "@/screens/setup/UpdateBanner";
import type { UpdateOffers } from "@/screens/setup/use-update-offer";
import { OpeningBands } from "./OpeningBands";
import { placeOf } from "./screen-table";

/** The current screen with what every screen reads: navigation and the live job state. */
export function Root({ updates }: { updates: UpdateOffers }) {
  const [screen, setScreen] = useState<Screen>({ name: "home" });
  const place = placeOf(screen);
  const shown = <place.Component screen={screen} />;
  return (
    <NavigationProvider navigate={setScreen}>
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

/** The sidebar and header around a screen, with the lines the program shows above every screen. */
function MainFrame({ entry, updates, children }: { entry: EntryName; updates: UpdateOffers; children: ReactNode }) {
  const navigate = useNavigate();
  const { digest, failure } = useLibrary();
  const queue = useQueue();
  return (
    <AppLayout entry={entry} navigate={navigate} account={NO_ACCOUNT} notices={digest?.notices ?? []}>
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
