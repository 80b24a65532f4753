import { useEffect, useState } from "react";
import { Page, PageHeader, SettingsSection } from "@/components/page";
import { Alert, ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { CardSection } from "@/components/ui/card";
import { ChoiceCards } from "@/components/ui/choice-cards";
import { FormSection, SwitchField } from "@/components/ui/form-section";
import { Progress } from "@/components/ui/progress";
import { useLibrary } from "@/jobs/JobsProvider";
import { DownloadLink, ExportedFolder } from "@/components/exported-files";
import { exportClips, getProject } from "@/lib/bridge/commands";
import { errorText, listenEvent, type Unlisten } from "@/lib/bridge/ipc";
import type { Exported, ExportProgress } from "@/lib/bridge/types";
import { useNavigate } from "@/navigation/navigation";
import { EmptyState } from "@/screens/projects/EmptyState";
import { EXPORT_CHOICES, exportAction } from "@/lib/export-presets";
import { awaitRun, findTakenUp, RUN_LOST, runEnded } from "@/lib/output-runs";
import { exportedEntry, exportSettings, type PickedProject, presetOf, readyLine } from "./exports";
import { ProjectPicker } from "./ProjectPicker";

const PRESET_CHOICES = EXPORT_CHOICES.map(({ id, name, describe }) => ({ value: id, label: name, hint: describe }));

/** Every clip of one project, encoded in one of the formats, with what was written. */
export function ExportsScreen() {
  const { digest } = useLibrary();
  if (!digest || digest.clips_made <= 0) {
    return (
      <Page>
        <PageHeader title="Exports" />
        <EmptyState
          title="Nothing to export yet"
          text="An export takes a project's clips and encodes them the way you ask. Run a project first and they appear here."
        >
          {null}
        </EmptyState>
      </Page>
    );
  }
  return <ExportForm />;
}

function ExportForm() {
  const navigate = useNavigate();
  const [project, setProject] = useState<PickedProject | null>(null);
  const [presetId, setPresetId] = useState("master");
  const [captions, setCaptions] = useState(true);
  const [watermark, setWatermark] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [fraction, setFraction] = useState(0);
  const [result, setResult] = useState<Exported | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const preset = presetOf(presetId);

  /** Shows an export until it ends: one started here, or one that was running as the screen opened. */
  const follow = async (projectId: string, ended: () => Promise<Exported>, from = 0) => {
    setExporting(true);
    setFraction(from);
    setFailure(null);
    setResult(null);
    let stop: Unlisten | null = null;
    try {
      stop = await listenEvent<ExportProgress>("export:progress", ({ payload }) => {
        if (payload.project === projectId) setFraction(payload.fraction);
      });
      setResult(await ended());
    } catch (refusal) {
      setFailure(errorText(refusal));
    } finally {
      await stop?.().catch(() => undefined);
      setExporting(false);
    }
  };

  const start = async () => {
    if (!project) return;
    const settings = exportSettings(preset, captions, watermark);
    await follow(project.id, () =>
      awaitRun({ kind: "export", project: project.id, rank: null }, () => exportClips(project.id, settings)),
    );
  };

  // An export from before the page was loaded again is shown as if started here.
  useEffect(() => {
    const left = new AbortController();
    void findTakenUp({ kind: "export", rank: null }).then(async (run) => {
      if (!run || left.signal.aborted) return;
      const found = await getProject(run.project).catch(() => null);
      if (left.signal.aborted) return;
      if (found) setProject({ id: found.id, name: found.name, clips: found.clips.length });
      await follow(
        run.project,
        async () => (await runEnded(run.id, left.signal)).exported ?? Promise.reject(RUN_LOST),
        run.fraction ?? 0,
      );
    });
    return () => left.abort();
  }, []);

  return (
    <Page className="space-y-6">
      <PageHeader title="Exports" description="Hand your clips over in the format you need." />
      <CardSection aria-label="Formats" className="space-y-3">
        <h2 className="text-base font-semibold">Formats</h2>
        <ChoiceCards
          label="Export format"
          choices={PRESET_CHOICES}
          value={preset.id}
          onChange={setPresetId}
          columns="sm:grid-cols-2 lg:grid-cols-4"
        />
      </CardSection>
      <SettingsSection title="What to export" description="Every clip of one project">
        <FormSection title="Project">
          <ProjectPicker chosen={project} onChoose={setProject} disabled={exporting} />
        </FormSection>
        <SwitchField
          label="Include captions"
          hint="Every clip carries its caption track either way. This only decides whether the words are drawn into the picture."
          checked={captions}
          onChange={setCaptions}
        />
        <SwitchField
          label="Include watermark"
          hint="The watermark the project's brand kit put there. A project with no logo has nothing for this to draw."
          checked={watermark}
          onChange={setWatermark}
        />
        <div className="flex flex-wrap gap-2 border-t pt-5">
          <Button disabled={exporting || !project} onClick={start}>
            {exporting ? `Exporting ${Math.round(fraction * 100)}%` : exportAction(preset)}
          </Button>
          <Button variant="outline" disabled={!project} onClick={() => project && navigate({ name: "project", id: project.id })}>
            Open the project
          </Button>
        </div>
        {exporting && <Progress value={fraction} label={`Exporting ${project?.name || "the project"} as ${preset.name}`} />}
        {preset.settings.container === "webm" && (
          <Alert tone="warning" role="note">
            WebM is not accepted by every platform. It is the right choice for the web and the wrong one for TikTok or Instagram.
          </Alert>
        )}
        {failure && (
          <Alert tone="destructive">
            <ErrorText>{failure}</ErrorText>
          </Alert>
        )}
      </SettingsSection>
      {result && (
        <SettingsSection title="Ready" description={readyLine(result)}>
          <ExportedFolder folder={result.directory} />
          <ul aria-label="Exported clips" className="divide-y text-sm">
            {result.clips.map((clip) => {
              const { name, size } = exportedEntry(clip);
              return (
                <li key={clip.path} className="flex items-center justify-between gap-3 py-2">
                  <DownloadLink path={clip.path}>{name}</DownloadLink>
                  <span className="shrink-0 text-muted-foreground tabular-nums">{size}</span>
                </li>
              );
            })}
          </ul>
        </SettingsSection>
      )}
    </Page>
  );
}
