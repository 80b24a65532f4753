import { BellOffIcon, BellRingIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Tip } from "./Tip";

/** Asks to be told when the run is over; a reason given disables it and says why. */
export function NotifyToggle({
  armed,
  onChange,
  unavailable,
}: {
  armed: boolean;
  onChange: (armed: boolean) => void;
  unavailable: string | null;
}) {
  const button = (
    <Button
      variant="outline"
      size="sm"
      className="rounded-full"
      aria-pressed={armed}
      disabled={unavailable !== null}
      onClick={() => onChange(!armed)}
    >
      {armed ? <BellRingIcon /> : <BellOffIcon />}
      {armed ? "We’ll tell you when it’s ready" : "Notify me when ready"}
    </Button>
  );
  if (unavailable === null) return button;
  return (
    <Tip text={unavailable}>
      <span tabIndex={0}>{button}</span>
    </Tip>
  );
}
