import { Button } from "@/components/ui/button";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { Section } from "../kit/Section";
import { historyEntries } from "./wording";

/** Every step since the clip opened; choosing one steps the clip to it. */
export function HistoryPanel() {
  const { store } = useEditor();
  const { history, undone } = useSnapshot();
  return (
    <Section title="History">
      <ol className="flex flex-col gap-1">
        {historyEntries(history, undone).map((describing, position) => (
          <li key={position}>
            <Button
              variant={position === history.length ? "secondary" : "ghost"}
              size="sm"
              className={position > history.length ? "w-full justify-start text-muted-foreground" : "w-full justify-start"}
              aria-current={position === history.length ? "step" : undefined}
              onClick={() => store.stepTo(position)}
            >
              {describing}
            </Button>
          </li>
        ))}
      </ol>
    </Section>
  );
}
