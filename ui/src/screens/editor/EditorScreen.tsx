import { useCallback } from "react";
import { useJobsActions } from "@/jobs/JobsProvider";
import { NO_ACCOUNT } from "@/lib/account";
import { useCapabilities } from "@/lib/capabilities";
import { useNavigate } from "@/navigation/navigation";
import type { ScreenOf } from "@/navigation/screens";
import { EditorHost } from "./frame/EditorHost";

/** The clip editor's place; closing it goes back to the clip's project, which may have changed. */
export function EditorScreen({ screen }: { screen: ScreenOf<"editor"> }) {
  const navigate = useNavigate();
  const { revise } = useJobsActions();
  const { account_sync } = useCapabilities();
  const close = useCallback(() => {
    revise();
    navigate({ name: "project", id: screen.id });
  }, [revise, navigate, screen.id]);
  return (
    <EditorHost
      key={`${screen.id}-${screen.rank}`}
      projectId={screen.id}
      rank={screen.rank}
      accountSync={account_sync}
      accountName={NO_ACCOUNT.name || null}
      onClose={close}
    />
  );
}
