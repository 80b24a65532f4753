import { render } from "@testing-library/react";
import { vi } from "vitest";
import { SCREEN_TABLE } from "@/app/screen-table";
import type { Screen } from "@/navigation/screens";
import { CapabilitiesContext } from "@/lib/capabilities";
import type { Capabilities, ProjectRow, StoppedExport } from "@/lib/bridge/types";
import { AppLayout } from "@/layout/AppLayout";
import offlineCapabilities from "./offline-capabilities.json";

/** This edition's record, as the program answers it (the browser suite checks the same file). */
export const OFFLINE: Capabilities = offlineCapabilities;

/** The layout around `children` on `screen`, with this edition's record. */
export function renderLayout({
  screen = { name: "home" },
  notices = [],
  stoppedExports = [],
  capabilities = OFFLINE,
  children = null,
}: {
  screen?: Screen;
  notices?: ProjectRow[];
  stoppedExports?: StoppedExport[];
  capabilities?: Capabilities;
  children?: React.ReactNode;
} = {}) {
  const navigate = vi.fn();
  const view = render(
    <CapabilitiesContext.Provider value={capabilities}>
      <AppLayout entry={SCREEN_TABLE[screen.name].entry} navigate={navigate} account={{ name: "", email: "" }} notices={notices} stoppedExports={stoppedExports}>
        {children}
      </AppLayout>
    </CapabilitiesContext.Provider>,
  );
  return { navigate, ...view };
}
