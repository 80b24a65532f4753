import { useEffect, useState } from "react";
import { CapabilitiesContext } from "@/lib/capabilities";
import { desktopCapabilities } from "@/lib/commands";
import { errorText } from "@/lib/ipc";
import { showStartupFailure, takeDownStartup } from "@/lib/startup";
import type { Capabilities } from "@/lib/types";
import { Root } from "./Root";

/** Waits for the edition's capabilities behind the startup screen, then shows the root. */
export function TopLevel() {
  const [capabilities, setCapabilities] = useState<Capabilities | null>(null);

  useEffect(() => {
    desktopCapabilities().then(
      (answer) => {
        setCapabilities(answer);
        takeDownStartup();
      },
      (failure) => showStartupFailure(errorText(failure)),
    );
  }, []);

  if (!capabilities) return null;
  return (
    <CapabilitiesContext.Provider value={capabilities}>
      <Root />
    </CapabilitiesContext.Provider>
  );
}
