// The canvas region's contents: the stage and the transport bar under it.
import { useEffect, useState } from "react";
import { installTypefaces } from "../typefaces";
import { Stage } from "./Stage";
import { TransportBar } from "./TransportBar";

export function Canvas() {
  const [analyser, setAnalyser] = useState<AnalyserNode | null>(null);
  // The captions and texts draw in the clip's typefaces from the first frame.
  useEffect(() => installTypefaces(), []);
  return (
    <div className="flex min-h-0 flex-1 flex-col bg-muted/40">
      <Stage onAnalyser={setAnalyser} />
      <TransportBar analyser={analyser} />
    </div>
  );
}
