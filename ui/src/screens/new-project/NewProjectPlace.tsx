import { useJobsActions } from "@/jobs/JobsProvider";
import { useCapabilities } from "@/lib/capabilities";
import { SERVICE_ADDRESS } from "@/lib/config";
import { useActiveEntitlement } from "@/lib/entitlement";
import { useNavigate } from "@/navigation/navigation";
import type { ScreenOf } from "@/navigation/screens";
import { NewProjectScreen } from "./NewProjectScreen";

/** The new project screen among the others: made projects join the queue and are shown, cancelling goes back to the list. */
export function NewProjectPlace({ screen }: { screen: ScreenOf<"new"> }) {
  const navigate = useNavigate();
  const { revise } = useJobsActions();
  // The service suggests only to an account whose plan is in force, in an edition that has the service.
  const { cloud_ai } = useCapabilities();
  const entitled = useActiveEntitlement(cloud_ai);
  return (
    <NewProjectScreen
      template={screen.options}
      owner={SERVICE_ADDRESS}
      promptSuggestions={entitled}
      onCreated={(projects) => {
        revise();
        navigate(projects.length === 1 ? { name: "project", id: projects[0].id } : { name: "projects" });
      }}
      onCancel={() => navigate({ name: "projects" })}
    />
  );
}
