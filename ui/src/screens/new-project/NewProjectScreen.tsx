import { ChevronDownIcon } from "lucide-react";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { Page, PageHeader } from "@/components/page";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { useCapabilities } from "@/lib/capabilities";
import { createProject, inspectSource, listBrandKitChoices } from "@/lib/bridge/commands";
import { capitalise } from "@/lib/format";
import { errorText } from "@/lib/bridge/ipc";
import {
  type BrandKitChoice,
  brandKitOptionsById,
  fitOptionsToChoices,
  initialRunOptions,
  type RunCapabilities,
  type RunOptions,
  STANDARD_CHOICES,
  withinEdition,
} from "@/lib/run-options";
import { openDialog } from "@/lib/bridge/shell-facilities";
import type { JsonObject, Project } from "@/lib/bridge/types";
import { cn } from "@/lib/utils";
import { type ChapterOutcome, nameTimes, startChapterTimes, timesNote } from "./chapter-times";
import { FileSource, SourceTabs } from "./FileSource";
import { draftText, ProjectDraftStore, readDraft, type StoredDraft } from "./project-draft";
import { RunOptionsSection } from "./RunOptionsSection";
import { fileTitle, projectNameFor, VIDEO_FILTER } from "./source-files";

const NAME_LIMIT = 120;

interface Inspected {
  duration_ms?: number | null;
  refused?: string | null;
}

const isObject = (value: unknown): value is JsonObject => typeof value === "object" && value !== null && !Array.isArray(value);

/** When a draft was saved: the time today, else the day and the time. */
export function savedAtText(savedAt: number, now = Date.now()): string {
  const saved = new Date(savedAt);
  const time = saved.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
  if (saved.toDateString() === new Date(now).toDateString()) return time;
  return `${saved.toLocaleDateString(undefined, { month: "short", day: "numeric" })}, ${time}`;
}

interface Opening {
  first: RunOptions;
  stored: StoredDraft | null;
  options: RunOptions;
  paths: string[];
  name: string;
}

function openScreen(template: JsonObject | undefined, owner: string, restore: boolean, capabilities: RunCapabilities): Opening {
  const first = initialRunOptions(template, capabilities);
  const stored = template || !restore ? null : readDraft(owner);
  const draft = stored?.draft ?? {};
  const options = isObject(draft.options)
    ? withinEdition(fitOptionsToChoices({ ...first, ...draft.options } as RunOptions, STANDARD_CHOICES, first), capabilities)
    : first;
  const paths = Array.isArray(draft.source_paths) ? draft.source_paths.filter((path): path is string => typeof path === "string") : [];
  return { first, stored, options, paths, name: typeof draft.name === "string" ? draft.name : "" };
}

const fileDraft = (paths: string[], name: string, options: RunOptions) =>
  draftText({ from: "file", url: "", borrowed: null, source_paths: paths, name, options });

function Step({ number, title, description, children }: { number: number; title: string; description?: ReactNode; children?: ReactNode }) {
  return (
    <section aria-label={title} className="space-y-4 rounded-lg border bg-card p-5 text-card-foreground">
      <div className="flex items-start gap-3">
        <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary text-sm font-semibold text-primary-foreground">
          {number}
        </span>
        <div>
          <h2 className="text-base font-semibold">{title}</h2>
          {description && <p className="text-sm text-muted-foreground">{description}</p>}
        </div>
      </div>
      {children}
    </section>
  );
}

export interface NewProjectProps {
  /** The run options of the template the user started from. */
  template?: JsonObject;
  /** Whose draft this is: the account's address, or the service address with no account. */
  owner: string;
  onCreated: (projects: Project[]) => void;
  onCancel: () => void;
}

/** "Start over" opens the screen afresh, without the stored draft. */
export function NewProjectScreen(props: NewProjectProps) {
  const [generation, setGeneration] = useState(0);
  return (
    <NewProject
      key={generation}
      {...props}
      restore={generation === 0}
      onStartOver={() => setGeneration((was) => was + 1)}
    />
  );
}

function NewProject({
  template,
  owner,
  onCreated,
  onCancel,
  restore,
  onStartOver,
}: NewProjectProps & { restore: boolean; onStartOver: () => void }) {
  const capabilities = useCapabilities();
  const limit = capabilities.max_clips_per_project;
  const [opening] = useState(() => openScreen(template, owner, restore, capabilities));
  const [store] = useState(
    () =>
      new ProjectDraftStore(
        owner,
        fileDraft(opening.paths, opening.name, opening.options),
        fileDraft([], "", opening.first),
      ),
  );

  const [paths, setPaths] = useState(opening.paths);
  const [fileErrors, setFileErrors] = useState<string[]>([]);
  const [inspecting, setInspecting] = useState(false);
  const [durationMs, setDurationMs] = useState<number | null>(null);
  const [name, setName] = useState(opening.name);
  const [options, setOptions] = useState(opening.options);
  const [chapterTimes, setChapterTimes] = useState(() => startChapterTimes(opening.options));
  const [formGeneration, setFormGeneration] = useState(0);
  const [blocked, setBlocked] = useState(false);
  const [advancedOpen, setAdvancedOpen] = useState(opening.stored !== null);
  const [brandKits, setBrandKits] = useState<BrandKitChoice[]>([]);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const pickSequence = useRef(0);
  /** Projects this screen already made, by source path, so that pressing again after a failure makes only the rest. */
  const created = useRef(new Map<string, Project>());

  useEffect(() => {
    store.keep(fileDraft(paths, name, options));
  }, [store, paths, name, options]);

  useEffect(() => {
    let wanted = true;
    (async () => {
      const answer = await listBrandKitChoices();
      const kits = isObject(answer) && Array.isArray(answer.kits) ? (answer.kits as BrandKitChoice[]) : [];
      if (!wanted) return;
      setBrandKits(kits);
      if (opening.stored) setOptions((was) => fitOptionsToChoices(was, { ...STANDARD_CHOICES, brand_kits: kits }, opening.first));
      const kit = template?.brand_kit_id;
      if (typeof kit !== "number" || !kits.some(({ id }) => id === kit)) return;
      const members = await brandKitOptionsById(kit);
      if (wanted) setOptions((was) => ({ ...was, ...members }));
    })().catch(() => undefined);
    return () => {
      wanted = false;
    };
  }, [opening, template]);

  useEffect(() => {
    if (opening.paths.length !== 1) return;
    let wanted = true;
    inspectSource(opening.paths[0]).then(
      (answer) => {
        const duration = (answer as Inspected).duration_ms;
        // A pick made meanwhile brings its own duration.
        const stillPicked = wanted && pickSequence.current === 0;
        if (stillPicked && typeof duration === "number" && duration > 0) setDurationMs(duration);
      },
      () => undefined,
    );
    return () => {
      wanted = false;
    };
  }, [opening]);

  const applyChapters = (outcome: ChapterOutcome) => {
    setChapterTimes(outcome.times);
    if (outcome.options === options) return;
    setOptions(outcome.options);
    setFormGeneration((was) => was + 1);
  };

  const chooseFiles = async () => {
    let chosen: string[];
    try {
      chosen = await openDialog({ multiple: true, filters: [VIDEO_FILTER] });
    } catch (failure) {
      setError(capitalise(errorText(failure)));
      return;
    }
    if (chosen.length === 0) return;
    const pick = ++pickSequence.current;
    created.current.clear();
    setPaths(chosen);
    setFileErrors([]);
    setDurationMs(null);
    setInspecting(true);
    const answers = await Promise.all(chosen.map((path) => inspectSource(path).then((answer) => answer as Inspected, () => null)));
    if (pick !== pickSequence.current) return;
    setInspecting(false);
    const refusals = chosen.flatMap((path, index) => {
      const refused = answers[index]?.refused;
      return typeof refused === "string" ? [`Couldn't add ${fileTitle(path)}. ${refused}`] : [];
    });
    const kept = chosen.filter((_, index) => typeof answers[index]?.refused !== "string");
    setPaths(kept);
    setFileErrors(refusals);
    if (kept.length !== 1) return;
    const title = fileTitle(kept[0]);
    setName((was) => (was === "" ? title : was));
    const duration = answers[chosen.indexOf(kept[0])]?.duration_ms;
    if (typeof duration === "number" && duration > 0) setDurationMs(duration);
  };

  const sourceChosen = paths.length > 0;
  const note = timesNote(chapterTimes, options, limit);

  const submit = async () => {
    setSubmitting(true);
    setError(null);
    try {
      const projects: Project[] = [];
      for (const [index, path] of paths.entries()) {
        let project = created.current.get(path);
        if (!project) {
          project = await createProject(projectNameFor(path, index, paths.length, name), path, options);
          created.current.set(path, project);
        }
        projects.push(project);
      }
      store.forget();
      onCreated(projects);
    } catch (failure) {
      setError(capitalise(errorText(failure)));
      setSubmitting(false);
    }
  };

  const cancel = () => {
    store.forget();
    onCancel();
  };

  const advancedHint = !sourceChosen
    ? "Choose a recording first. These settings are decided against it."
    : blocked
      ? "Some clip times are unfinished. Open this to put them right."
      : note
        ? "The clip times are filled in from the video's chapters. Open this to change them."
        : "Content type, captions, shapes, clip times and the rest. Every one of them already has an answer.";
  const showAdvanced = advancedOpen && sourceChosen;

  return (
    <Page narrow className="space-y-5">
      <Button variant="ghost" size="sm" onClick={cancel}>
        Cancel
      </Button>
      <PageHeader title="Create new project" description="Add your source files and choose how QueskCut will make your clips." />

      {opening.stored && (
        <div role="status" className="flex flex-wrap items-center justify-between gap-2 rounded-md bg-muted px-4 py-2 text-sm">
          <span>Picked up where you left off — saved {savedAtText(opening.stored.saved_at)}.</span>
          <Button
            size="sm"
            variant="outline"
            onClick={() => {
              store.forget();
              onStartOver();
            }}
          >
            Start over
          </Button>
        </div>
      )}

      <Step number={1} title="Source" description="Add your video file to get started.">
        <SourceTabs />
        <FileSource
          paths={paths}
          errors={fileErrors}
          inspecting={inspecting}
          onChoose={chooseFiles}
          onRemove={(index) => setPaths((was) => was.filter((_, at) => at !== index))}
        />
      </Step>

      {paths.length > 1 && (
        <p className="text-sm text-muted-foreground">Each recording becomes its own project. They run one at a time, in the order picked.</p>
      )}

      <Step number={2} title="Name">
        <label className="block space-y-1.5">
          <span className="text-sm font-medium">Name</span>
          <input
            className="h-9 w-full rounded-md border border-input bg-transparent px-3 text-sm shadow-xs"
            maxLength={NAME_LIMIT}
            placeholder="Project name"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <p className="text-right text-xs text-muted-foreground tabular-nums">
          {name.length}/{NAME_LIMIT}
        </p>
      </Step>

      <Step
        number={3}
        title="Advanced"
        description={
          <button
            type="button"
            aria-expanded={showAdvanced}
            disabled={!sourceChosen}
            onClick={() => setAdvancedOpen((was) => !was)}
            className="flex items-center gap-1 text-left disabled:cursor-not-allowed"
          >
            {advancedHint}
            <ChevronDownIcon className={cn("size-4 shrink-0 transition-transform", showAdvanced && "rotate-180")} />
          </button>
        }
      >
        {/* Kept mounted while folded: it still says whether the clip times block starting. */}
        <div hidden={!showAdvanced}>
          <RunOptionsSection
            key={formGeneration}
            options={options}
            onOptionsChange={setOptions}
            name={name}
            brandKits={brandKits}
            onError={setError}
            timesNote={note}
            namedTimes={chapterTimes.named}
            onNamedTimesChange={(on, typed) => applyChapters(nameTimes(chapterTimes, on, typed, options, limit))}
            durationMs={durationMs}
            onBlockedChange={setBlocked}
            submitting={submitting}
          />
        </div>
      </Step>

      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}

      <div className="flex flex-wrap items-center gap-2">
        <Button size="lg" disabled={submitting || inspecting || !sourceChosen || blocked} onClick={submit}>
          {(submitting || inspecting) && <Spinner />}
          {paths.length > 1 ? `Queue ${paths.length} recordings` : "Start processing"}
        </Button>
        <Button size="lg" variant="outline" onClick={cancel}>
          Cancel
        </Button>
      </div>
    </Page>
  );
}
