import { PlusIcon, ScissorsIcon, SparklesIcon } from "lucide-react";
import type { Screen } from "@/app/screens";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";

/** The two ways to start a project, as the sidebar offers them. */
export function NewProjectMenu({ navigate }: { navigate: (screen: Screen) => void }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button>
          <PlusIcon /> New project
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={() => navigate({ name: "new" })}>
          <SparklesIcon /> Clip Generator
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => navigate({ name: "edit-recording" })}>
          <ScissorsIcon /> Clip Editor
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
