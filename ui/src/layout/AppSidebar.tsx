import {
  BarChart3Icon,
  ChevronsUpDownIcon,
  CircleHelpIcon,
  FolderIcon,
  ImageIcon,
  LayoutDashboardIcon,
  LayoutTemplateIcon,
  LifeBuoyIcon,
  type LucideIcon,
  PaletteIcon,
  PlusIcon,
  ScissorsIcon,
  SendIcon,
  SettingsIcon,
  SparklesIcon,
  UploadIcon,
  UserIcon,
} from "lucide-react";
import { Avatar, AvatarFallback } from "@/components/ui/avatar";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import {
  Sidebar,
  SidebarContent,
  SidebarFooter,
  SidebarGroup,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuButton,
  SidebarMenuItem,
  useSidebar,
} from "@/components/ui/sidebar";
import type { Account } from "@/lib/account";
import { useCapabilities } from "@/lib/capabilities";
import { AppMark } from "./app-logo";
import { Link } from "./link";
import { useShellPlatform } from "./platform";
import type { Route } from "./routes";

interface Entry {
  title: string;
  route: Route;
  icon: LucideIcon;
  /** Reaches the account's services, which only an edition with an account offers. */
  accountOnly?: boolean;
}

const ENTRIES: Entry[] = [
  { title: "Dashboard", route: { name: "home" }, icon: LayoutDashboardIcon },
  { title: "Projects", route: { name: "projects" }, icon: FolderIcon },
  { title: "Media", route: { name: "media" }, icon: ImageIcon },
  { title: "Templates", route: { name: "templates" }, icon: LayoutTemplateIcon },
  { title: "Brand Kit", route: { name: "brand" }, icon: PaletteIcon },
  { title: "Posting", route: { name: "posting" }, icon: SendIcon, accountOnly: true },
  { title: "Analytics", route: { name: "analytics" }, icon: BarChart3Icon, accountOnly: true },
  { title: "Exports", route: { name: "exports" }, icon: UploadIcon },
  { title: "Support", route: { name: "support" }, icon: LifeBuoyIcon },
  { title: "Help", route: { name: "help" }, icon: CircleHelpIcon },
  { title: "Settings", route: { name: "settings" }, icon: SettingsIcon },
];

export function initials({ name, email }: Account): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length) return (words[0][0] + (words.length > 1 ? words[words.length - 1][0] : "")).toUpperCase();
  return email.trim() ? email.trim()[0].toUpperCase() : "?";
}

function AccountAvatar({ account }: { account: Account }) {
  return (
    <Avatar className="rounded-lg">
      <AvatarFallback className="rounded-lg bg-primary text-xs font-medium text-primary-foreground">
        {initials(account)}
      </AvatarFallback>
    </Avatar>
  );
}

function AccountLines({ account }: { account: Account }) {
  return (
    <span className="grid min-w-0 flex-1 text-left text-sm leading-tight">
      <span className="truncate font-medium">{account.name || account.email}</span>
      <span className="truncate text-xs text-muted-foreground">{account.email}</span>
    </span>
  );
}

export function AppSidebar({ account }: { account: Account }) {
  const platform = useShellPlatform();
  const { account_sync } = useCapabilities();
  const { narrow, state, setOpenNarrow } = useSidebar();
  const collapsed = state === "collapsed" && !narrow;
  const go = (route: Route) => platform.resolve(route).go();

  return (
    <Sidebar collapsible="icon">
      <SidebarHeader>
        <SidebarMenu>
          <SidebarMenuItem>
            <SidebarMenuButton asChild size="lg">
              <Link to={{ name: "projects" }} aria-label="QueskCut" className="[&>svg]:size-8">
                <AppMark className="text-sidebar-primary" />
                <span className="text-base font-semibold tracking-tight group-data-[collapsible=icon]:hidden">QueskCut</span>
              </Link>
            </SidebarMenuButton>
          </SidebarMenuItem>
        </SidebarMenu>
        {!collapsed && (
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button className="w-full">
                <PlusIcon /> New project
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="start" className="w-(--radix-dropdown-menu-trigger-width)">
              <DropdownMenuItem onSelect={() => go({ name: "new-project" })}>
                <SparklesIcon /> Clip Generator
              </DropdownMenuItem>
              <DropdownMenuItem onSelect={() => go({ name: "new-project", editing: true })}>
                <ScissorsIcon /> Clip Editor
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        )}
      </SidebarHeader>
      <SidebarContent>
        <SidebarGroup>
          <nav aria-label="Main">
            <SidebarMenu>
              {ENTRIES.filter((entry) => !entry.accountOnly || account_sync).map((entry) => {
                const active = platform.isCurrent(entry.route);
                return (
                  <SidebarMenuItem key={entry.title}>
                    <SidebarMenuButton asChild isActive={active} tooltip={entry.title}>
                      <Link
                        to={entry.route}
                        aria-current={active ? "page" : undefined}
                        onClick={() => narrow && setOpenNarrow(false)}
                      >
                        <entry.icon />
                        <span>{entry.title}</span>
                      </Link>
                    </SidebarMenuButton>
                  </SidebarMenuItem>
                );
              })}
            </SidebarMenu>
          </nav>
        </SidebarGroup>
      </SidebarContent>
      <SidebarFooter>
        <SidebarMenu>
          <SidebarMenuItem>
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <SidebarMenuButton size="lg" aria-label="Account menu">
                  <AccountAvatar account={account} />
                  <AccountLines account={account} />
                  <ChevronsUpDownIcon className="ml-auto size-4" />
                </SidebarMenuButton>
              </DropdownMenuTrigger>
              <DropdownMenuContent
                side={narrow ? "bottom" : collapsed ? "right" : "top"}
                align="end"
                className="w-(--radix-dropdown-menu-trigger-width) min-w-56"
              >
                <DropdownMenuLabel className="flex items-center gap-2 font-normal">
                  <AccountAvatar account={account} />
                  <AccountLines account={account} />
                </DropdownMenuLabel>
                <DropdownMenuSeparator />
                <DropdownMenuItem onSelect={() => go({ name: "settings", tab: "account" })}>
                  <UserIcon /> Account
                </DropdownMenuItem>
                <DropdownMenuItem onSelect={() => go({ name: "settings" })}>
                  <SettingsIcon /> Settings
                </DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          </SidebarMenuItem>
        </SidebarMenu>
      </SidebarFooter>
    </Sidebar>
  );
}
