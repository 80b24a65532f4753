import type { ComponentType } from "react";
import { useSnapshot } from "../kit/EditorContext";
import { AudioPanel } from "./AudioPanel";
import { BrandPanel } from "./brand/BrandPanel";
import { BrollPanel } from "./broll/BrollPanel";
import { CaptionsPanel } from "./CaptionsPanel";
import { DetailsPanel } from "./DetailsPanel";
import { FramingPanel } from "./framing/FramingPanel";
import { FollowPanel } from "./follow/FollowPanel";
import { HistoryPanel } from "./HistoryPanel";
import { MediaPanel } from "./media/MediaPanel";
import { TextPanel } from "./text/TextPanel";
import { MarkersPanel } from "./markers/MarkersPanel";
import { PropertiesPanel } from "./properties/PropertiesPanel";
import { TidyPanel } from "./tidy/TidyPanel";
import { type ToolName, toolLabel } from "./tools";

const PANELS: Record<ToolName, ComponentType> = {
  audio: AudioPanel,
  brand: BrandPanel,
  broll: BrollPanel,
  captions: CaptionsPanel,
  framing: FramingPanel,
  follow: FollowPanel,
  history: HistoryPanel,
  media: MediaPanel,
  text: TextPanel,
  inspector: PropertiesPanel,
  markers: MarkersPanel,
  tidy: TidyPanel,
  wording: DetailsPanel,
};

/** The open tool's panel. */
export function ToolPanel() {
  const { pane } = useSnapshot();
  if (pane === null) return null;
  const Panel = PANELS[pane as ToolName] as ComponentType | undefined;
  if (!Panel) return null;
  return (
    <div aria-label={toolLabel(pane) ?? pane} role="group">
      <Panel />
    </div>
  );
}
