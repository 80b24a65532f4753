import type { ReactNode } from "react";
import type { Screen } from "@/navigation/screens";
import { SkipToContent } from "@/components/focus";
import { SidebarInset, SidebarProvider } from "@/components/ui/sidebar";
import { TooltipProvider } from "@/components/ui/tooltip";
import type { Account } from "@/lib/account";
import type { ProjectRow } from "@/lib/bridge/types";
import { AppSidebar } from "./AppSidebar";
import { Header } from "./Header";
import { noticeOf } from "./notices";
import { ShellPlatformProvider } from "./platform";
import type { EntryName } from "./routes";

/** The frame around every screen but the clip editor. The toaster is the top level's. */
export function AppLayout({
  entry,
  navigate,
  account,
  notices,
  children,
}: {
  /** The sidebar entry that counts as current. */
  entry: EntryName;
  navigate: (screen: Screen) => void;
  account: Account;
  notices: ProjectRow[];
  children: ReactNode;
}) {
  return (
    <ShellPlatformProvider entry={entry} navigate={navigate}>
      <TooltipProvider delayDuration={0}>
        <SidebarProvider className="control-panel">
          <SkipToContent />
          <AppSidebar account={account} />
          <SidebarInset className="h-svh overflow-hidden">
            <Header notices={notices.map(noticeOf)} />
            {children}
          </SidebarInset>
        </SidebarProvider>
      </TooltipProvider>
    </ShellPlatformProvider>
  );
}
