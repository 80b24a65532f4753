import { PlusIcon, ScissorsIcon, SparklesIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { useNavigate } from "@/navigation/navigation";

/** The two ways to start a project, as the sidebar offers them. */
export function NewProjectMenu() {
  const navigate = useNavigate();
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
