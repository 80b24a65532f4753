import { Button } from "@/components/ui/button";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { offeredTools } from "./tools";

/** The column of tools beside the panel; a tool opens its panel, or closes it when already open. */
export function ToolRail() {
  const { store } = useEditor();
  const { view, pane } = useSnapshot();
  return (
    <ul className="flex flex-col gap-0.5 p-1">
      {offeredTools(view).map((tool) => (
        <li key={tool.name}>
          <Button
            variant={pane === tool.name ? "secondary" : "ghost"}
            size="sm"
            className="h-auto w-full px-0.5 py-1 text-[11px] leading-tight whitespace-normal"
            aria-pressed={pane === tool.name}
            onClick={() => store.setPane(pane === tool.name ? null : tool.name)}
          >
            {tool.label}
          </Button>
        </li>
      ))}
    </ul>
  );
}
