// The canvas region's contents: the stage and the transport bar under it. In
// theatre the region asks for the system's full screen; a refusal leaves the
// theatre to the window, and leaving full screen by the system ends it.
import { useEffect, useState } from "react";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { installTypefaces } from "../kit/typefaces";
import { Stage } from "./Stage";
import { TransportBar } from "./TransportBar";

function useSystemFullScreen(element: HTMLElement | null, theatre: boolean, leave: () => void) {
  useEffect(() => {
    if (!element || !theatre || document.fullscreenElement === element) return;
    // Headless or locked-down windows refuse; the theatre still shows the canvas alone.
    element.requestFullscreen?.().catch(() => undefined);
    const left = () => {
      if (document.fullscreenElement === null) leave();
    };
    document.addEventListener("fullscreenchange", left);
    return () => {
      document.removeEventListener("fullscreenchange", left);
      if (document.fullscreenElement === element) void document.exitFullscreen();
    };
  }, [element, theatre, leave]);
}

export function Canvas() {
  const { store } = useEditor();
  const { theatre } = useSnapshot();
  const [analyser, setAnalyser] = useState<AnalyserNode | null>(null);
  const [element, setElement] = useState<HTMLDivElement | null>(null);
  const [leave] = useState(() => () => store.setTheatre(false));
  useSystemFullScreen(element, theatre, leave);
  // The captions and texts draw in the clip's typefaces from the first frame.
  useEffect(() => installTypefaces(), []);
  return (
    <div ref={setElement} className="flex min-h-0 flex-1 flex-col bg-muted/40">
      <Stage onAnalyser={setAnalyser} />
      <TransportBar analyser={analyser} />
    </div>
  );
}
