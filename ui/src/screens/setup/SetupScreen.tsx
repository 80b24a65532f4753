// Where a new machine is prepared: the local models are downloaded and
// verified with a progress bar, and the latest signed update can be fetched.
import { CheckIcon, CircleArrowRightIcon, DownloadIcon, Loader2Icon, SettingsIcon } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { SkipToContent } from "@/components/focus";
import { Button } from "@/components/ui/button";
import {
  checkForUpdate,
  installUpdate,
  offlineInstallModelAgain,
  offlineInstallModels,
  offlineSetupStatus,
} from "@/lib/bridge/commands";
import { errorText, listenEvent } from "@/lib/bridge/ipc";
import { appVersion } from "@/lib/bridge/shell-facilities";
import type { DownloadProgress, ReadinessReport } from "@/lib/bridge/types";
import { cn } from "@/lib/utils";
import { modelUseRows, readyToUse } from "./model-use";
import landscape from "./offline-setup-landscape-v1.png";
import {
  type SetupAction,
  type StepState,
  stepBar,
  stepDisabled,
  stepIcon,
  stepLabel,
  stepStatusLine,
  updateNote,
} from "./setup-state";
import "./setup-screen.css";

type NoteKey = "setup" | "update";

export const CONFIRM_UPDATE = "Download and install the latest signed update? Finish active work first.";

export interface SetupScreenProps {
  onBrowse: () => void;
  /** The installed version and, where the program keeps it for the package manager, the package. */
  onUpdateInstalled: (version: string, packagePath: string | null) => void;
}

export function SetupScreen({ onBrowse, onUpdateInstalled }: SetupScreenProps) {
  const [status, setStatus] = useState<ReadinessReport | null>(null);
  const [failed, setFailed] = useState(false);
  const [running, setRunning] = useState<SetupAction | null>(null);
  const [notes, setNotes] = useState<Partial<Record<NoteKey, string>>>({});
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const [version, setVersion] = useState<string | null>(null);
  // Set while any action runs, read between renders so that a second click finds it at once.
  const busy = useRef(false);
  // Answers that arrive after the screen has closed are dropped.
  const open = useRef(true);

  const note = useCallback((key: NoteKey, text: string | undefined) => {
    if (open.current) setNotes((was) => ({ ...was, [key]: text }));
  }, []);

  useEffect(() => {
    open.current = true;
    offlineSetupStatus().then(
      (report) => open.current && setStatus(report),
      (failure) => {
        if (!open.current) return;
        setFailed(true);
        note("setup", errorText(failure));
      },
    );
    appVersion().then(
      (text) => open.current && setVersion(text),
      () => undefined,
    );
    const subscription = listenEvent<DownloadProgress>("offline:download", ({ payload }) => {
      if (open.current) setProgress(payload);
    });
    subscription.catch((failure) => note("setup", errorText(failure)));
    return () => {
      open.current = false;
      subscription.then((unlisten) => unlisten()).catch(() => undefined);
    };
  }, [note]);

  const run = useCallback(
    async (key: NoteKey, action: SetupAction, work: () => Promise<void>) => {
      if (busy.current) return;
      busy.current = true;
      setRunning(action);
      note(key, undefined);
      if (action === "offline_install_models") setProgress(null);
      try {
        await work();
      } catch (failure) {
        note(key, errorText(failure));
      } finally {
        busy.current = false;
        if (open.current) setRunning(null);
      }
    },
    [note],
  );

  const checkAgain = () =>
    run("setup", "offline_setup_status", async () => {
      const report = await offlineSetupStatus();
      if (!open.current) return;
      setStatus(report);
      setFailed(false);
    });

  /** `again`: the file of one model to fetch anew first. */
  const install = (again?: string) =>
    run("setup", "offline_install_models", async () => {
      await (again ? offlineInstallModelAgain(again) : offlineInstallModels());
      const report = await offlineSetupStatus();
      if (!open.current) return;
      setStatus(report);
      setProgress(null);
    });

  // Asks first what there is, so that nothing is asked of the user when nothing can be installed.
  const update = () =>
    run("update", "offline_update", async () => {
      const offered = await checkForUpdate();
      if (!open.current) return;
      if (!offered.available || !window.confirm(CONFIRM_UPDATE)) {
        if (!offered.available) note("update", updateNote(offered));
        return;
      }
      const answer = await installUpdate();
      if (!open.current) return;
      if (answer.installed && answer.version) onUpdateInstalled(answer.version, answer.package ?? null);
      note("update", updateNote(answer));
    });

  const step: StepState = { status, failed, running, progress };
  const icon = stepIcon(step);
  const bar = stepBar(step);
  const statusLine = stepStatusLine(step);
  const ready = status?.ready === true;

  return (
    <div data-slot="setup-screen" className="setup-screen">
      <SkipToContent />
      <aside className="setup-brand" style={{ backgroundImage: `url(${landscape})` }}>
        <div className="setup-brand-bar">
          <ProductMark />
          <span className="font-semibold">QueskCut</span>
          <span className="setup-badge">Offline Edition</span>
        </div>
        <div className="setup-brand-body">
          <p className="setup-lockup" aria-hidden="true">
            Quesk<span className="text-white">Cut</span>
            <small>Offline Edition</small>
          </p>
          <p className="setup-description">
            Professional video editing and
            <br /> automatic clipping — on your desktop, anywhere, anytime.
          </p>
        </div>
        <div className="setup-brand-foot" aria-hidden="true">
          <p>Create</p>
          <p className="setup-script">Without Limits</p>
          <hr />
          <p className="setup-foot-name">QUESKCUT</p>
          <p className="setup-foot-edition">OFFLINE EDITION</p>
        </div>
      </aside>

      <main className="setup-main">
        <div className="flex justify-end">
          <Button variant="outline" onClick={onBrowse}>
            Browse projects
          </Button>
        </div>
        <header className="setup-heading">
          <p className="setup-eyebrow">GET STARTED</p>
          <h1 className="text-3xl font-semibold tracking-tight">Set up QueskCut on this computer</h1>
          <p className="text-muted-foreground">
            Everything runs on this machine. Install the local models once; your videos never leave it.
          </p>
        </header>

        <section className="setup-step" aria-labelledby="setup-step-title">
          <span className="setup-step-number" aria-hidden="true">
            1
          </span>
          <DownloadIcon className="setup-step-icon" aria-hidden="true" />
          <div className="min-w-0 flex-1 space-y-3">
            <h2 id="setup-step-title" className="text-lg font-semibold">
              <span className="sr-only">1. </span>Prepare this computer
            </h2>
            <p className="text-sm text-muted-foreground">Download and verify the transcription and visual models.</p>
            <Button disabled={stepDisabled(step)} onClick={failed ? checkAgain : () => install()}>
              {icon === "loader" ? (
                <Loader2Icon className="animate-spin" aria-hidden="true" />
              ) : icon === "check" ? (
                <CheckIcon aria-hidden="true" />
              ) : (
                <DownloadIcon aria-hidden="true" />
              )}
              {stepLabel(step)}
              <CircleArrowRightIcon aria-hidden="true" />
            </Button>
            {ready && (
              <Button variant="default" className="ml-2" onClick={onBrowse}>
                Continue
              </Button>
            )}
            {bar && <SetupBar label={bar.label} fraction={bar.fraction} />}
            {statusLine && (
              <p className="text-sm tabular-nums text-muted-foreground" data-slot="setup-status-line">
                {statusLine}
              </p>
            )}
            {notes.setup && (
              <p role="status" className="setup-note">
                {notes.setup}
              </p>
            )}
            {ready && <ModelUseList report={status} busy={running !== null} onInstallAgain={install} />}
          </div>
          <StepIllustration verified={ready} usable={readyToUse(status)} />
        </section>

        <section className="setup-update" aria-label="Updates">
          <Button variant="outline" disabled={running !== null} onClick={update}>
            {running === "offline_update" ? (
              <Loader2Icon className="animate-spin" aria-hidden="true" />
            ) : (
              <SettingsIcon aria-hidden="true" />
            )}
            {running === "offline_update" ? "Checking for updates…" : "Install latest update"}
          </Button>
          {notes.update && (
            <p role="status" className="text-sm text-muted-foreground">
              {notes.update}
            </p>
          )}
        </section>

        <footer className="setup-footer">{version && `Version ${version}`}</footer>
      </main>
    </div>
  );
}

/** A thin bar: filled to the fraction, or a sweeping segment while nothing can be said. */
export function SetupBar({ label, fraction }: { label: string; fraction: number | null }) {
  const percent = fraction === null ? null : Math.round(fraction * 100);
  return (
    <div className="space-y-1">
      <p className="text-xs text-muted-foreground">{label}</p>
      <div
        role="progressbar"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent ?? undefined}
        aria-valuetext={percent === null ? "Working" : `${percent}%`}
        className="setup-bar"
      >
        {fraction === null ? (
          <div className="setup-bar-sweep" />
        ) : (
          <div className="setup-bar-fill" style={{ width: `${Math.max(3, fraction * 100)}%` }} />
        )}
      </div>
    </div>
  );
}

/** What the engine will use of each installed model, once they are verified. */
function ModelUseList({
  report,
  busy,
  onInstallAgain,
}: {
  report: ReadinessReport;
  busy: boolean;
  onInstallAgain: (file: string) => void;
}) {
  if (report.doctor_failure) {
    return <p className="setup-note">The engine could not say which models it will use: {report.doctor_failure}</p>;
  }
  return (
    <ul aria-label="What this computer will use" className="setup-model-use">
      {modelUseRows(report.model_use).map((row) => (
        <li key={row.file}>
          <p>
            <span className="font-medium">{row.label}</span>
            <span className={cn("setup-model-state", row.used && "setup-model-used")}>
              {row.used ? "Ready to use" : "Not used"}
            </span>
          </p>
          {row.sentences.map((text) => (
            <p key={text} className="text-muted-foreground">
              {text}
            </p>
          ))}
          {row.installAgain && (
            <Button
              variant="outline"
              size="sm"
              disabled={busy}
              aria-label={`Install again: ${row.label}`}
              onClick={() => onInstallAgain(row.file)}
            >
              Install again
            </Button>
          )}
        </li>
      ))}
    </ul>
  );
}

const ROWS = ["Core models", "Visual models", "Verification", "Local processing"];

/** The rows check once verified; "Ready to use" only when nothing stands in for a model. */
function StepIllustration({ verified, usable }: { verified: boolean; usable: boolean }) {
  return (
    <div className="setup-illustration" aria-hidden="true">
      <div className="setup-panes">
        <span />
        <span />
        <span />
      </div>
      <ul>
        {ROWS.map((row, index) => {
          const last = index === ROWS.length - 1;
          const done = last ? usable : verified;
          return (
            <li key={row}>
              <span className={cn("setup-circle", done && "setup-circle-done")}>{done && <CheckIcon className="size-3" />}</span>
              {last && usable ? "Ready to use" : row}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function ProductMark() {
  return (
    <svg viewBox="0 0 24 24" className="size-6" aria-hidden="true">
      <path d="M4 4h11a5 5 0 0 1 5 5v6l-4-4V9a1 1 0 0 0-1-1H8v8h4l4 4H4z" fill="currentColor" />
      <path d="M16 16l4 4h-4z" fill="currentColor" opacity="0.7" />
    </svg>
  );
}
