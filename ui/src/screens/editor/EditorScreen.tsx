import { Button } from "@/components/ui/button";
import { useJobsActions } from "@/jobs/JobsProvider";
import { useNavigate } from "@/navigation/navigation";
import type { ScreenOf } from "@/navigation/screens";
import { NotBuilt } from "@/screens/NotBuilt";

/** The clip editor's place; closing it goes back to the clip's project, which may have changed. */
export function EditorScreen({ screen }: { screen: ScreenOf<"editor"> }) {
  const navigate = useNavigate();
  const { revise } = useJobsActions();
  return (
    <NotBuilt sentence="The clip editor is not built yet.">
      <Button
        variant="outline"
        onClick={() => {
          revise();
          navigate({ name: "project", id: screen.id });
        }}
      >
        Close
      </Button>
    </NotBuilt>
  );
}
