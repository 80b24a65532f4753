import type { ComponentType } from "react";
import { NotBuilt } from "@/screens/NotBuilt";
import { useSnapshot } from "../frame/EditorContext";
import { AudioPanel } from "./AudioPanel";
import { CaptionsPanel } from "./CaptionsPanel";
import { DetailsPanel } from "./DetailsPanel";
import { FollowPanel } from "./follow/FollowPanel";
import { HistoryPanel } from "./HistoryPanel";
import { type ToolName, toolLabel } from "./tools";

const PANELS: Partial<Record<ToolName, ComponentType>> = {
  audio: AudioPanel,
  captions: CaptionsPanel,
  follow: FollowPanel,
  history: HistoryPanel,
  wording: DetailsPanel,
};

/** The open tool's panel. */
export function ToolPanel() {
  const { pane } = useSnapshot();
  if (pane === null) return null;
  const Panel = PANELS[pane as ToolName];
  return (
    <div aria-label={toolLabel(pane) ?? pane} role="group">
      {Panel ? <Panel /> : <NotBuilt sentence={`The ${toolLabel(pane) ?? pane} panel is not built yet.`} />}
    </div>
  );
}
