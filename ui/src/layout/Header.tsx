import { MonitorIcon, MoonIcon, SearchIcon, SunIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { SidebarTrigger } from "@/components/ui/sidebar";
import { type Appearance, useAppearance } from "@/lib/theme";
import type { Notice } from "./notices";
import { Notifications } from "./Notifications";
import { useShellPlatform } from "./platform";
import { SearchDialog } from "./SearchDialog";

function AppearanceMenu() {
  const { setting, resolved, setAppearance } = useAppearance();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label="Appearance">
          {resolved === "dark" ? <MoonIcon /> : <SunIcon />}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuRadioGroup value={setting} onValueChange={(value) => setAppearance(value as Appearance)}>
          <DropdownMenuRadioItem value="light">
            <SunIcon /> Light
          </DropdownMenuRadioItem>
          <DropdownMenuRadioItem value="dark">
            <MoonIcon /> Dark
          </DropdownMenuRadioItem>
          <DropdownMenuRadioItem value="system">
            <MonitorIcon /> System
          </DropdownMenuRadioItem>
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function Header({ notices }: { notices: Notice[] }) {
  const platform = useShellPlatform();
  const [searching, setSearching] = useState(false);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() === "k" && (event.metaKey || event.ctrlKey)) {
        event.preventDefault();
        setSearching((open) => !open);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <header
      data-slot="app-header"
      className="sticky top-0 z-10 flex h-16 shrink-0 items-center gap-2 border-b bg-background/95 px-4 backdrop-blur"
    >
      <SidebarTrigger />
      <Button
        variant="outline"
        className="h-9 w-full max-w-md justify-start gap-2 text-muted-foreground"
        onClick={() => setSearching(true)}
      >
        <SearchIcon />
        <span className="flex-1 truncate text-left">Search projects, templates…</span>
        <kbd className="hidden rounded border bg-muted px-1.5 font-mono text-[10px] md:inline">Ctrl K</kbd>
      </Button>
      <div className="ml-auto flex items-center gap-1">
        <AppearanceMenu />
        <Notifications notices={notices} />
      </div>
      <SearchDialog open={searching} onOpenChange={setSearching} onGo={(route) => platform.resolve(route).go()} />
    </header>
  );
}
