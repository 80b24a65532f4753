import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Band } from "@/layout/Band";
import { projectOpened, safeMode, setSafeMode, troubleOpening } from "@/lib/bridge/commands";
import { useNavigate } from "@/navigation/navigation";

/** What the program says at start: a project that did not open last time, and safe mode while it is on. */
export function OpeningBands() {
  const navigate = useNavigate();
  const [trouble, setTrouble] = useState<string | null>(null);
  const [safe, setSafe] = useState(false);

  useEffect(() => {
    troubleOpening().then(setTrouble, () => undefined);
    safeMode().then(setSafe, () => undefined);
  }, []);

  const leaveTrouble = () => {
    setTrouble(null);
    return projectOpened().catch(() => undefined);
  };

  return (
    <>
      {trouble && (
        <Band
          tone="warning"
          text="QueskCut had trouble opening a project last time."
          actions={
            <>
              <Button size="sm" variant="ghost" onClick={leaveTrouble}>
                Open normally
              </Button>
              <Button
                size="sm"
                variant="outline"
                onClick={async () => {
                  setSafe(await setSafeMode(true).catch(() => safe));
                  await leaveTrouble();
                }}
              >
                Open carefully
              </Button>
              <Button
                size="sm"
                variant="outline"
                onClick={() => {
                  leaveTrouble();
                  navigate({ name: "project", id: trouble });
                }}
              >
                Recovery options
              </Button>
            </>
          }
        />
      )}
      {safe && (
        <Band
          tone="muted"
          text="Careful mode: nothing is being started. Projects can be opened, recovered from and copied."
          actions={
            <Button size="sm" variant="outline" onClick={() => setSafeMode(false).then(setSafe, () => undefined)}>
              Turn it off
            </Button>
          }
        />
      )}
    </>
  );
}
