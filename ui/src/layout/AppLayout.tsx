import type { ReactNode } from "react";
import type { Screen } from "@/navigation/screens";
import { SkipToContent } from "@/components/focus";
import { SidebarInset, SidebarProvider } from "@/components/ui/sidebar";
import { TooltipProvider } from "@/components/ui/tooltip";
import type { Account } from "@/lib/account";
import type { ProjectRow, StoppedExport } from "@/lib/bridge/types";
import { AppSidebar } from "./AppSidebar";
import { Header } from "./Header";
import { allNotices } from "./notices";
import { ShellPlatformProvider } from "./platform";
import type { EntryName } from "./routes";

/** The frame around every screen but the clip editor. The toaster is the top level's. */
export function AppLayout({
  entry,
  navigate,
  account,
  notices,
  stoppedExports = [],
  children,
}: {
  /** The sidebar entry that counts as current. */
  entry: EntryName;
  navigate: (screen: Screen) => void;
  account: Account;
  notices: ProjectRow[];
  /** Exports that the program's closing stopped. */
  stoppedExports?: StoppedExport[];
  children: ReactNode;
}) {
  return (
    <ShellPlatformProvider entry={entry} navigate={navigate}>
      <TooltipProvider delayDuration={0}>
        <SidebarProvider className="control-panel">
          <SkipToContent />
          <AppSidebar account={account} />
          <SidebarInset className="h-svh overflow-hidden">
            <Header notices={allNotices(notices, stoppedExports)} />
            {children}
          </SidebarInset>
        </SidebarProvider>
      </TooltipProvider>
    </ShellPlatformProvider>
  );
}
