import { useEffect, useState } from "react";
import { Band } from "./Band";
import { windowPlaybackProblem } from "@/lib/bridge/commands";

/** Why the program's window cannot play clips and which package mends it; nothing where clips play. */
export function PlaybackBand() {
  const [problem, setProblem] = useState<string | null>(null);
  useEffect(() => {
    windowPlaybackProblem().then(setProblem, () => undefined);
  }, []);
  return problem ? <Band tone="warning" text={problem} /> : null;
}
