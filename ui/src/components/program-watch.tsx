import { useEffect, useState } from "react";
import { appVersion } from "@/lib/bridge/shell-facilities";

export const STOPPED = "QueskCut has stopped. Start it again, then open the address it prints.";

/** Whether the program behind this page still answers it: a restarted one has a new secret and refuses it. */
async function answering(): Promise<boolean> {
  try {
    await appVersion();
    return true;
  } catch {
    return false;
  }
}

/**
 * Says at once when the program behind the page has stopped or started
 * again: its event stream breaks, and the program no longer answers.
 */
export function ProgramWatch() {
  const [stopped, setStopped] = useState(false);
  useEffect(() => {
    if (typeof EventSource === "undefined") return;
    const stream = new EventSource("/events");
    stream.addEventListener("error", () => {
      void answering().then((yes) => {
        if (yes) return;
        setStopped(true);
        stream.close();
      });
    });
    return () => stream.close();
  }, []);
  if (!stopped) return null;
  return (
    <div
      role="alert"
      className="fixed inset-x-0 top-0 z-[100] bg-destructive px-4 py-3 text-center text-sm font-medium text-white shadow-lg"
    >
      {STOPPED}
    </div>
  );
}
