import { KeyRoundIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { SettingsSection } from "@/components/page";
import { ErrorText } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { refreshSession, session, signOut, syncNow } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { openUrl } from "@/lib/bridge/shell-facilities";
import type { AccountStatus } from "@/lib/bridge/types";

const GAUGE_SIZE = 84;
const GAUGE_STROKE = 6;

/** Credits used this cycle out of the allotment, with what is still available in the middle. */
function CreditGauge({ used, allocation, available }: { used: number; allocation: number; available: number }) {
  const radius = (GAUGE_SIZE - GAUGE_STROKE) / 2;
  const circumference = 2 * Math.PI * radius;
  const share = allocation > 0 ? Math.min(used / allocation, 1) : 0;
  return (
    <div className="relative shrink-0" style={{ width: GAUGE_SIZE, height: GAUGE_SIZE }}>
      <svg width={GAUGE_SIZE} height={GAUGE_SIZE} aria-hidden="true" className="-rotate-90">
        <circle
          cx={GAUGE_SIZE / 2}
          cy={GAUGE_SIZE / 2}
          r={radius}
          fill="none"
          strokeWidth={GAUGE_STROKE}
          className="stroke-muted"
        />
        <circle
          cx={GAUGE_SIZE / 2}
          cy={GAUGE_SIZE / 2}
          r={radius}
          fill="none"
          strokeWidth={GAUGE_STROKE}
          strokeDasharray={circumference}
          strokeDashoffset={circumference * (1 - share)}
          strokeLinecap="round"
          className="stroke-primary"
        />
      </svg>
      <div className="absolute inset-0 flex flex-col items-center justify-center leading-tight">
        <span className="text-base font-semibold">{available.toLocaleString()}</span>
        <span className="text-xs text-muted-foreground">credits</span>
      </div>
    </div>
  );
}

export function creditText(used: number, allocation: number, reserved: number): string {
  const usedText = `${used.toLocaleString()} of ${allocation.toLocaleString()} credits used this cycle.`;
  return reserved > 0 ? `${usedText} ${reserved.toLocaleString()} held for work still running.` : usedText;
}

/** The account tab: who is signed in, the plan and its credits, sync, refresh and sign-out. */
export function AccountSettingsPanel() {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const askSession = () =>
    session()
      .then(setStatus)
      .catch(() => undefined);

  useEffect(() => {
    void askSession();
  }, []);

  const run = async <T,>(action: () => Promise<T>, noticeOf?: (answer: T) => string) => {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      const answer = await action();
      if (noticeOf) setNotice(noticeOf(answer));
      await askSession();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const changePassword = () => {
    void openUrl(`${status?.host ?? ""}/settings/security`).catch((failure) => setError(errorText(failure)));
  };

  const entitlement = status?.entitlement ?? null;
  return (
    <SettingsSection
      title="Account information"
      description="Clips are cut on this machine and the details are synced to your account. The recordings themselves never leave."
    >
      <div className="flex flex-col gap-4">
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div>
            <p className="text-lg font-semibold">{status?.account?.email}</p>
            <p className="text-xs text-muted-foreground">{status?.host}</p>
          </div>
          {entitlement && <Badge variant="brand">{entitlement.plan ?? entitlement.status}</Badge>}
        </div>
        {entitlement && (
          <div className="flex items-center gap-4">
            <CreditGauge
              used={entitlement.used_this_cycle}
              allocation={entitlement.allocation}
              available={entitlement.available}
            />
            <p className="text-sm">{creditText(entitlement.used_this_cycle, entitlement.allocation, entitlement.reserved)}</p>
          </div>
        )}
        <div className="flex flex-wrap gap-2">
          <Button
            onClick={() => run(syncNow, (report) => `Sent ${report.pushed}, took back ${report.verdicts_applied}.`)}
            disabled={busy}
          >
            {busy && <Spinner />}
            Sync now
          </Button>
          <Button variant="outline" onClick={() => run(refreshSession)} disabled={busy}>
            Check account
          </Button>
          <Button variant="outline" onClick={changePassword}>
            <KeyRoundIcon aria-hidden="true" />
            Change password
          </Button>
          <Button variant="ghost" onClick={() => run(signOut)} disabled={busy}>
            Sign out
          </Button>
        </div>
        {notice && <p className="text-sm text-muted-foreground">{notice}</p>}
        {error && <ErrorText>{error}</ErrorText>}
      </div>
    </SettingsSection>
  );
}
