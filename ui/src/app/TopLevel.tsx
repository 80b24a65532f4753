import { useEffect, useState } from "react";
import { useScreenHeadingFocus } from "@/components/focus";
import { CapabilitiesContext } from "@/lib/capabilities";
import { desktopCapabilities, offlineModelsReady } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { showStartupFailure, takeDownStartup } from "@/lib/startup";
import type { Capabilities } from "@/lib/bridge/types";
import { SetupScreen } from "@/screens/setup/SetupScreen";
import { useUpdateOffer } from "@/screens/setup/use-update-offer";
import { Root } from "./Root";

/**
 * Waits for the edition's capabilities behind the startup screen, then shows
 * the root, or first the setup screen while the local models are missing.
 */
export function TopLevel() {
  const updates = useUpdateOffer();
  const [capabilities, setCapabilities] = useState<Capabilities | null>(null);
  const [setupFirst, setSetupFirst] = useState(false);
  // Going on from the setup screen to the root is a screen change like any other.
  useScreenHeadingFocus(capabilities && (setupFirst ? "setup" : "root"));

  useEffect(() => {
    // A readiness report that cannot be had does not hold the start up.
    const modelsMissing = offlineModelsReady().then(
      (ready) => !ready,
      () => false,
    );
    Promise.all([desktopCapabilities(), modelsMissing]).then(
      ([answer, missing]) => {
        setCapabilities(answer);
        setSetupFirst(missing);
        takeDownStartup();
      },
      (failure) => showStartupFailure(errorText(failure)),
    );
  }, []);

  if (!capabilities) return null;
  return (
    <CapabilitiesContext.Provider value={capabilities}>
      {setupFirst ? (
        <SetupScreen onBrowse={() => setSetupFirst(false)} onUpdateInstalled={updates.installedElsewhere} />
      ) : (
        <Root updates={updates} />
      )}
    </CapabilitiesContext.Provider>
  );
}
