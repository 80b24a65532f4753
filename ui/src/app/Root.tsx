import { type ReactNode, useCallback, useEffect, useReducer, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { getProject, jobQueue, libraryDigest, projectOpened, safeMode, setSafeMode, troubleOpening } from "@/lib/bridge/commands";
import { SERVICE_ADDRESS } from "@/lib/config";
import { errorText } from "@/lib/bridge/ipc";
import type { LibraryDigest, Project } from "@/lib/bridge/types";
import { cn } from "@/lib/utils";
import { HomeScreen } from "@/screens/home/HomeScreen";
import { NewProjectScreen } from "@/screens/new-project/NewProjectScreen";
import { NotBuilt } from "@/screens/NotBuilt";
import { ProjectPage } from "@/screens/project/ProjectPage";
import { ProjectsScreen } from "@/screens/projects/ProjectsScreen";
import { LocalSettings } from "@/screens/settings/LocalSettings";
import { UpdateBanner } from "@/screens/setup/UpdateBanner";
import type { UpdateOffers } from "@/screens/setup/use-update-offer";
import { AppLayout } from "@/layout/AppLayout";
import { initialRootState, type RootAction, type RootState, rootReducer } from "./root-state";
import type { Screen } from "./screens";
import { useJobEvents } from "./use-job-events";

const RECENT = 5;
const NO_ACCOUNT = { name: "", email: "" };

type OpenProject = { status: "loading" } | { status: "missing" } | { status: "loaded"; project: Project };

const BAND_TONES = {
  destructive: "bg-destructive/10 text-destructive",
  warning: "bg-warning/15 text-foreground",
  muted: "bg-muted text-muted-foreground",
} as const;

function Band({ tone, text, actions }: { tone: keyof typeof BAND_TONES; text: string; actions?: ReactNode }) {
  return (
    <div
      role={tone === "destructive" ? "alert" : "status"}
      className={cn("flex flex-wrap items-center justify-between gap-2 px-4 py-2 text-sm md:px-7 lg:px-8", BAND_TONES[tone])}
    >
      <span>{text}</span>
      {actions && <div className="flex flex-wrap gap-2">{actions}</div>}
    </div>
  );
}

export function Root({ updates }: { updates: UpdateOffers }) {
  const [screen, setScreen] = useState<Screen>({ name: "home" });
  const [state, dispatch] = useReducer(rootReducer, initialRootState);
  const [trouble, setTrouble] = useState<string | null>(null);
  const [safe, setSafe] = useState(false);
  const [digest, setDigest] = useState<LibraryDigest | null>(null);
  const [digestFailure, setDigestFailure] = useState<string | null>(null);
  const [open, setOpen] = useState<OpenProject>({ status: "loading" });

  const alerting = useRef(state.alerting);
  alerting.current = state.alerting;

  const openProject = useCallback((id: string) => setScreen({ name: "project", id }), []);
  const revise = useCallback(() => dispatch({ type: "revise" }), []);
  const refreshQueue = useCallback(() => {
    jobQueue().then(
      (queue) => dispatch({ type: "queue", queue }),
      () => undefined,
    );
  }, []);
  const onQueueChanged = useCallback(() => {
    refreshQueue();
    revise();
  }, [refreshQueue, revise]);

  useJobEvents(dispatch, alerting, openProject);

  useEffect(() => {
    troubleOpening().then(setTrouble, () => undefined);
    safeMode().then(setSafe, () => undefined);
  }, []);

  useEffect(() => {
    let wanted = true;
    libraryDigest(RECENT).then(
      (answer) => {
        if (!wanted) return;
        setDigest(answer);
        setDigestFailure(null);
      },
      (failure) => wanted && setDigestFailure(errorText(failure)),
    );
    refreshQueue();
    return () => {
      wanted = false;
    };
  }, [state.revision, refreshQueue]);

  const openId = screen.name === "project" ? screen.id : null;
  useEffect(() => setOpen({ status: "loading" }), [openId]);
  useEffect(() => {
    if (!openId) return;
    let wanted = true;
    getProject(openId).then(
      (project) => wanted && setOpen({ status: "loaded", project }),
      () => wanted && setOpen({ status: "missing" }),
    );
    return () => {
      wanted = false;
    };
  }, [openId, state.revision]);

  const leaveTrouble = () => {
    setTrouble(null);
    return projectOpened().catch(() => undefined);
  };

  if (screen.name === "editor") {
    return (
      <NotBuilt sentence="The clip editor is not built yet.">
        <Button
          variant="outline"
          onClick={() => {
            revise();
            openProject(screen.id);
          }}
        >
          Close
        </Button>
      </NotBuilt>
    );
  }

  return (
    <AppLayout screen={screen} navigate={setScreen} account={NO_ACCOUNT} notices={digest?.notices ?? []}>
      <UpdateBanner updates={updates} running={state.queue.running !== null} />
      <div data-slot="main-area" className="min-h-0 flex-1 overflow-y-auto">
        {digestFailure && <Band tone="destructive" text={digestFailure} />}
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
                    const id = trouble;
                    leaveTrouble();
                    openProject(id);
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
        <CurrentScreen
          screen={screen}
          root={state}
          dispatch={dispatch}
          digest={digest}
          navigate={setScreen}
          openProject={openProject}
          onQueueChanged={onQueueChanged}
          onFailure={setDigestFailure}
          open={open}
          onProjectChanged={(project) => {
            setOpen({ status: "loaded", project });
            revise();
          }}
        />
      </div>
    </AppLayout>
  );
}

function CurrentScreen({
  screen,
  root,
  dispatch,
  digest,
  navigate,
  openProject,
  onQueueChanged,
  onFailure,
  open,
  onProjectChanged,
}: {
  screen: Screen;
  root: RootState;
  dispatch: (action: RootAction) => void;
  digest: LibraryDigest | null;
  navigate: (screen: Screen) => void;
  openProject: (id: string) => void;
  onQueueChanged: () => void;
  onFailure: (text: string | null) => void;
  open: OpenProject;
  onProjectChanged: (project: Project) => void;
}) {
  switch (screen.name) {
    case "home":
      return (
        <HomeScreen
          accountName={NO_ACCOUNT.name}
          digest={digest}
          downloads={root.downloading}
          navigate={navigate}
          onOpen={openProject}
        />
      );
    case "projects":
      return (
        <ProjectsScreen
          revision={root.revision}
          downloads={root.downloading}
          queue={root.queue}
          navigate={navigate}
          onOpen={openProject}
          onQueueChanged={onQueueChanged}
          onFailure={onFailure}
        />
      );
    case "new":
      return (
        <NewProjectScreen
          template={screen.options}
          owner={SERVICE_ADDRESS}
          onCreated={(projects) => {
            onQueueChanged();
            navigate(projects.length === 1 ? { name: "project", id: projects[0].id } : { name: "projects" });
          }}
          onCancel={() => navigate({ name: "projects" })}
        />
      );
    case "edit-recording":
      return <NotBuilt sentence="Starting a project to edit a recording is not built yet." />;
    case "project":
      if (open.status === "missing") return <p className="p-8 text-sm text-muted-foreground">That project is no longer here.</p>;
      // Until the new screen's project arrives, the one loaded before is not shown under its id.
      if (open.status === "loading" || open.project.id !== screen.id) {
        return <p className="p-8 text-sm text-muted-foreground">Opening…</p>;
      }
      return (
        <ProjectPage
          project={open.project}
          fetching={screen.id in root.downloading}
          downloadFraction={root.downloading[screen.id] ?? null}
          live={root.live[screen.id]}
          preview={root.preview[screen.id]}
          alerting={root.alerting.has(screen.id)}
          onAlert={(on) => dispatch({ type: "alert", id: screen.id, on })}
          onChanged={onProjectChanged}
          onDeleted={() => {
            dispatch({ type: "revise" });
            navigate({ name: "projects" });
          }}
          onEditClip={(rank) => navigate({ name: "editor", id: screen.id, rank })}
          onBack={() => navigate({ name: "projects" })}
        />
      );
    case "media":
      return <NotBuilt sentence="The media library is not built yet." />;
    case "templates":
    case "template":
      return <NotBuilt sentence="Templates are not built yet." />;
    case "brand":
      return <NotBuilt sentence="Brand kits are not built yet." />;
    case "analytics":
      return <NotBuilt sentence="Analytics are not built yet." />;
    case "exports":
      return <NotBuilt sentence="Exports are not built yet." />;
    case "settings":
      return <LocalSettings />;
  }
}
