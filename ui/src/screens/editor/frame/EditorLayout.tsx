import { type KeyboardEvent, useRef, useState } from "react";
import { focusFirstIn, tabbablesIn } from "@/components/focus";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "@/components/ui/sheet";
import { Canvas } from "../canvas/Canvas";
import { CanvasBar } from "../canvas/CanvasBar";
import { useOpensPropertiesOnSelection } from "../panels/properties/use-opens-on-selection";
import { ToolPanel } from "../panels/ToolPanel";
import { ToolRail } from "../panels/ToolRail";
import { toolLabel } from "../panels/tools";
import { type Panel, preferences } from "../session/preferences";
import { Timeline } from "../timeline/Timeline";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { ResizeHandle } from "./ResizeHandle";
import { useWide } from "./use-wide";
import { TranscriptPanel } from "../transcript/TranscriptPanel";

const SHEET_WIDTH = "w-[320px] sm:max-w-[320px]";
// However tall the timeline was made, the stage keeps 40 % of the window: 60 % of it less the
// header, the canvas bar, the transport, the stage's margin and the resize handle (146 px).
// At 1280x720 that still leaves the rows from Selection to Audio in view.
const TIMELINE_MOST = "calc(60svh - 150px)";

function useStoredSize(panel: Panel): [number, (size: number) => void] {
  const [size, setSize] = useState(() => preferences.size(panel).read());
  return [
    size,
    (next) => {
      setSize(next);
      preferences.size(panel).write(next);
    },
  ];
}

/**
 * The transcript, the canvas, the tool panel with its rail, and the timeline.
 * The regions are empty frames here; the panels fill them.
 */
export function EditorLayout() {
  const wide = useWide();
  const { store } = useEditor();
  const { theatre, pane } = useSnapshot();
  useOpensPropertiesOnSelection(wide);
  // The transcript starts open beside a wide canvas and closed over a narrow one.
  const [transcriptOpen, setTranscriptOpen] = useState(wide);
  const [transcriptWidth, setTranscriptWidth] = useStoredSize("transcript");
  const [toolsWidth, setToolsWidth] = useStoredSize("inspector");
  const [tracksHeight, setTracksHeight] = useStoredSize("tracks");
  const toolPanel = useRef<HTMLElement>(null);
  const rail = useRef<HTMLElement>(null);

  const canvas = (
    <section aria-label="Canvas" data-region="canvas" className="flex min-w-0 flex-1 flex-col">
      <CanvasBar transcriptOpen={transcriptOpen} onTranscript={() => setTranscriptOpen((open) => !open)} />
      <Canvas />
    </section>
  );
  if (theatre) return <div className="flex min-h-0 flex-1">{canvas}</div>;

  // The columns keep room for their scrollbars, so that words do not move between the two presses of a
  // double click when choosing one opens more below them.
  const transcript = (
    <section
      aria-label="Transcript"
      data-region="transcript"
      className="relative h-full overflow-y-auto [scrollbar-gutter:stable]"
    >
      <TranscriptPanel />
    </section>
  );
  const tools = (
    <section
      ref={toolPanel}
      aria-label="Tool panel"
      data-region="tool-panel"
      className="relative h-full overflow-y-auto [scrollbar-gutter:stable]"
      onKeyDown={(event) => {
        // Back from the panel's first control to the tool that opened it.
        if (!wide || event.key !== "Tab" || !event.shiftKey || event.target !== tabbablesIn(event.currentTarget)[0]) return;
        const opener = rail.current?.querySelector<HTMLElement>("[aria-pressed=true]");
        if (opener) {
          event.preventDefault();
          opener.focus();
        }
      }}
    >
      <ToolPanel />
    </section>
  );
  // Drawn last, but next in Tab order after the canvas; its open tool leads into its panel.
  const toolRail = (
    <nav
      ref={rail}
      aria-label="Tools"
      data-region="tool-rail"
      className="order-last w-20 shrink-0 overflow-x-hidden overflow-y-auto border-l [scrollbar-width:thin]"
      onKeyDown={(event: KeyboardEvent) => {
        const target = event.target as HTMLElement;
        if (!wide || event.key !== "Tab" || event.shiftKey || target.getAttribute("aria-pressed") !== "true") return;
        if (toolPanel.current && focusFirstIn(toolPanel.current)) event.preventDefault();
      }}
    >
      <ToolRail />
    </nav>
  );
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="flex min-h-0 flex-1">
        {wide ? (
          transcriptOpen && (
            <>
              <div className="shrink-0 border-r" style={{ width: transcriptWidth }}>
                {transcript}
              </div>
              <ResizeHandle panel="transcript" size={transcriptWidth} onResize={setTranscriptWidth} />
            </>
          )
        ) : (
          <Sheet open={transcriptOpen} onOpenChange={setTranscriptOpen}>
            <SheetContent side="left" className={SHEET_WIDTH}>
              <SheetHeader>
                <SheetTitle>Transcript</SheetTitle>
                <SheetDescription>What was said, word by word.</SheetDescription>
              </SheetHeader>
              {transcript}
            </SheetContent>
          </Sheet>
        )}
        {canvas}
        {toolRail}
        {wide ? (
          pane !== null && (
            <>
              <ResizeHandle panel="inspector" size={toolsWidth} onResize={setToolsWidth} />
              <div className="shrink-0 border-l" style={{ width: toolsWidth }}>
                {tools}
              </div>
            </>
          )
        ) : (
          <Sheet open={pane !== null} onOpenChange={(open) => open || store.setPane(null)}>
            <SheetContent side="right" className={SHEET_WIDTH}>
              <SheetHeader>
                <SheetTitle>{toolLabel(pane)}</SheetTitle>
                <SheetDescription>What can be changed here.</SheetDescription>
              </SheetHeader>
              {tools}
            </SheetContent>
          </Sheet>
        )}
      </div>
      <ResizeHandle panel="tracks" size={tracksHeight} onResize={setTracksHeight} />
      <section
        aria-label="Timeline"
        data-region="timeline"
        className="shrink-0"
        style={{ height: tracksHeight, maxHeight: TIMELINE_MOST }}
      >
        <Timeline />
      </section>
    </div>
  );
}
