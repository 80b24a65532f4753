import type { ReactNode } from "react";
import type { Screen } from "@/app/screens";
import { SidebarInset, SidebarProvider } from "@/components/ui/sidebar";
import { TooltipProvider } from "@/components/ui/tooltip";
import type { ProjectRow } from "@/lib/bridge/types";
import { type Account, AppSidebar } from "./AppSidebar";
import { Header } from "./Header";
import { noticeOf } from "./notices";
import { ShellPlatformProvider } from "./platform";

/** The frame around every screen but the clip editor. The toaster is the top level's. */
export function AppLayout({
  screen,
  navigate,
  account,
  notices,
  children,
}: {
  screen: Screen;
  navigate: (screen: Screen) => void;
  account: Account;
  notices: ProjectRow[];
  children: ReactNode;
}) {
  return (
    <ShellPlatformProvider screen={screen} navigate={navigate}>
      <TooltipProvider delayDuration={0}>
        <SidebarProvider className="control-panel">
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
