import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import { vi } from "vitest";
import { TooltipProvider } from "@/components/ui/tooltip";
import { JobsProvider, useLibrary } from "@/jobs/JobsProvider";
import type { Capabilities, LibraryDigest, QueueStatus } from "@/lib/bridge/types";
import { CapabilitiesContext } from "@/lib/capabilities";
import { type Navigate, NavigationProvider } from "@/navigation/navigation";
import { installFakeBridge } from "./fake-bridge";
import { OFFLINE } from "./render-layout";

export const NO_QUEUE: QueueStatus = { running: null, waiting: [] };
export const EMPTY_DIGEST: LibraryDigest = { recent: [], notices: [], total: 0, clips_made: 0 };

/** The fake bridge with the answers the live job state asks for at start, unless `answers` give their own. */
export function installLiveBridge(answers: Parameters<typeof installFakeBridge>[0] = {}) {
  return installFakeBridge({ library_digest: () => EMPTY_DIGEST, job_queue: () => NO_QUEUE, ...answers });
}

/** What the root shows above every screen when the library cannot be read. */
function LibraryFailure() {
  const { failure } = useLibrary();
  return failure && <p data-testid="library-failure">{failure}</p>;
}

/** A screen as the root shows it: with navigation, the live job state and this edition's record. */
export function renderScreen(ui: ReactElement, { capabilities = OFFLINE }: { capabilities?: Capabilities } = {}) {
  const navigate = vi.fn<Navigate>();
  const wrap = (shown: ReactElement) => (
    <CapabilitiesContext.Provider value={capabilities}>
      <NavigationProvider navigate={navigate}>
        <JobsProvider>
          <TooltipProvider>
            {shown}
            <LibraryFailure />
          </TooltipProvider>
        </JobsProvider>
      </NavigationProvider>
    </CapabilitiesContext.Provider>
  );
  const view = render(wrap(ui));
  return { ...view, navigate, rerender: (next: ReactElement) => view.rerender(wrap(next)) };
}
