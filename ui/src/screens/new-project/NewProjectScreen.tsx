import { ChevronDownIcon } from "lucide-react";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { Page, PageHeader } from "@/components/page";
import { Alert, ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Spinner } from "@/components/ui/spinner";
import { diskSpace, suggestPrompt } from "@/lib/bridge/commands";
import type { JsonObject, LinkInfo, Project } from "@/lib/bridge/types";
import { useCapabilities } from "@/lib/capabilities";
import { changePreset, type RunOptions } from "@/lib/run-options";
import { useAnswer } from "@/lib/use-answer";
import { cn } from "@/lib/utils";
import { type Chapter, giveChapters, nameTimes, startChapterTimes, timesNote } from "./chapter-times";
import { FileSource, type SourceTab, SourceTabs } from "./FileSource";
import { guessPreset } from "./link-source";
import { LinkSource } from "./LinkSource";
import { fetchAccountMedia } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { capitalise } from "@/lib/format";
import type { LibraryVideo } from "./library-source";
import { LibrarySource } from "./LibrarySource";
import { NO_SOURCES, openScreen, savedAtText, sourceDraft } from "./opening";
import { fileTitle } from "./source-files";
import { ProjectDraftStore } from "./project-draft";
import { answeredPrompt, NOTHING_TO_SUGGEST_FROM, promptAsk } from "./prompt-suggestion";
import { RunOptionsSection } from "./RunOptionsSection";
import { Step } from "./Step";
import { useBrandKitChoices } from "./use-brand-kit-choices";
import { useCreateProjects } from "./use-create-projects";
import { useLinkChecker } from "./use-link-checker";
import { useSourceFiles } from "./use-source-files";

const NAME_LIMIT = 120;

export interface NewProjectProps {
  /** The run options of the template the user started from. */
  template?: JsonObject;
  /** Whose draft this is: the account's address, or the service address with no account. */
  owner: string;
  /** Whether the account may ask the service what to look for; never without one. */
  promptSuggestions?: boolean;
  onCreated: (projects: Project[]) => void;
  onCancel: () => void;
}

/** "Start over" opens the screen afresh, without the stored draft. */
export function NewProjectScreen(props: NewProjectProps) {
  const [generation, setGeneration] = useState(0);
  return (
    <NewProject key={generation} {...props} restore={generation === 0} onStartOver={() => setGeneration((was) => was + 1)} />
  );
}

function NewProject({
  template,
  owner,
  promptSuggestions = false,
  onCreated,
  onCancel,
  restore,
  onStartOver,
}: NewProjectProps & { restore: boolean; onStartOver: () => void }) {
  const capabilities = useCapabilities();
  const limit = capabilities.max_clips_per_project ?? null;
  const [opening] = useState(() => openScreen(template, owner, restore, capabilities));
  const [store] = useState(
    () =>
      new ProjectDraftStore(
        owner,
        sourceDraft(opening, opening.name, opening.options),
        sourceDraft(NO_SOURCES, "", opening.first),
      ),
  );

  const [name, setName] = useState(opening.name);
  const [options, setOptions] = useState(opening.options);
  const [chapterTimes, setChapterTimes] = useState(() => startChapterTimes(opening.options));
  const [formGeneration, setFormGeneration] = useState(0);
  const [blocked, setBlocked] = useState(false);
  const [advancedOpen, setAdvancedOpen] = useState(opening.stored !== null);
  const creation = useCreateProjects((projects) => {
    store.forget();
    onCreated(projects);
  });
  const { submitting, error, setError } = creation;

  const sources = useSourceFiles(opening.paths, {
    onPicked: creation.forgetMade,
    onTitle: (title) => setName((was) => (was === "" ? title : was)),
    onError: setError,
  });
  const { paths } = sources;
  const brandKits = useBrandKitChoices(opening, template, setOptions);

  const [tab, setTab] = useState<SourceTab>(opening.tab);
  const [borrowed, setBorrowed] = useState<LibraryVideo | null>(opening.borrowed);
  const [presetNote, setPresetNote] = useState<string | null>(null);
  const [presetIsUsers, setPresetIsUsers] = useState(opening.stored !== null || (template !== undefined && "preset" in template));
  const [guessed, setGuessed] = useState<string | null>(null);
  const found = useRef<LinkInfo | null>(null);
  // New chapters fill the clip times while they are named; the options change only then.
  const showChapters = (chapters: Chapter[], from: RunOptions) => {
    const outcome = giveChapters(chapterTimes, chapters, from, limit);
    setChapterTimes(outcome.times);
    if (outcome.options === options) return;
    setOptions(outcome.options);
    setFormGeneration((was) => was + 1);
  };
  const checker = useLinkChecker({
    initial: opening.url,
    onListing: (listing) => {
      found.current = listing;
      setName((was) => (was === "" ? listing.title : was));
      const guess = guessPreset({
        title: listing.title,
        categories: listing.categories,
        tags: listing.tags,
        frameRate: listing.frame_rate,
      });
      let next = options;
      if (guess && !presetIsUsers) {
        next = changePreset(options, guess.preset);
        setPresetNote(guess.reason);
        setGuessed(guess.preset);
      }
      showChapters(listing.chapters, next);
    },
    onCleared: () => {
      const listing = found.current;
      found.current = null;
      if (listing === null) return;
      setName((was) => (was === listing.title ? "" : was));
      const unguessed =
        guessed !== null && !presetIsUsers && options.preset === guessed ? changePreset(options, opening.first.preset) : options;
      setGuessed(null);
      setPresetNote(null);
      showChapters([], unguessed);
    },
  });
  const chooseTab = (chosen: SourceTab) => {
    setTab(chosen);
    showChapters(chosen === "link" ? (checker.listing?.chapters ?? []) : [], options);
  };
  // A library video gives its length, and its name when none is typed; the preset is guessed from both.
  const borrow = (video: LibraryVideo | null) => {
    setBorrowed(video);
    if (!video) return;
    setName((was) => (was === "" ? fileTitle(video.name) : was));
    const guess = guessPreset({ title: video.name, categories: [], tags: [], frameRate: video.frame_rate });
    if (guess && !presetIsUsers) {
      setOptions(changePreset(options, guess.preset));
      setPresetNote(guess.reason);
      setGuessed(guess.preset);
      setFormGeneration((was) => was + 1);
    }
  };
  const space = useAnswer(() => diskSpace(), []);
  const onLinkTab = tab === "link";
  const onLibraryTab = tab === "library";

  useEffect(() => {
    store.keep(sourceDraft({ tab, paths, url: checker.text, borrowed }, name, options));
  }, [store, tab, paths, checker.text, borrowed, name, options]);

  const sourceChosen = onLinkTab ? checker.stage === "valid" : onLibraryTab ? borrowed !== null : paths.length > 0;
  const durationMs = onLinkTab
    ? (checker.listing?.duration_ms ?? null)
    : onLibraryTab
      ? (borrowed?.duration_ms ?? null)
      : sources.durationMs;
  const onFileTab = !onLinkTab && !onLibraryTab;
  // The project is made from the library file where it lies.
  const submitBorrowed = async (video: LibraryVideo) => {
    try {
      await creation.submit([await fetchAccountMedia(video.id, video.name)], name, options);
    } catch (failure) {
      setError(capitalise(errorText(failure)));
    }
  };
  const start = () => {
    if (onLinkTab) void creation.submitLink(checker.text, name, options);
    else if (onLibraryTab && borrowed) void submitBorrowed(borrowed);
    else void creation.submit(paths, name, options);
  };
  const note = timesNote(chapterTimes, options, limit);
  const suggest = async () => {
    const ask = promptAsk({ tab, listing: checker.listing, paths, borrowed }, options.preset, durationMs);
    if (!ask) throw new Error(NOTHING_TO_SUGGEST_FROM);
    return answeredPrompt(await suggestPrompt(ask));
  };

  const applyChapters = (on: boolean, typed: boolean) => {
    const outcome = nameTimes(chapterTimes, on, typed, options, limit);
    setChapterTimes(outcome.times);
    if (outcome.options === options) return;
    setOptions(outcome.options);
    setFormGeneration((was) => was + 1);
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
        <Alert
          role="status"
          tone="muted"
          className="items-center justify-between gap-2 rounded-md border-0 px-4 py-2"
          actions={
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
          }
        >
          Picked up where you left off — saved {savedAtText(opening.stored.saved_at)}.
        </Alert>
      )}

      <Step number={1} title="Source" description="Add your video file to get started.">
        <SourceTabs tab={tab} onTab={chooseTab} />
        {onLinkTab ? (
          <LinkSource checker={checker} freeBytes={space.answer?.free_bytes ?? null} />
        ) : onLibraryTab ? (
          <LibrarySource chosen={borrowed} onChoose={borrow} />
        ) : (
          <FileSource
            paths={paths}
            errors={sources.errors}
            inspecting={sources.inspecting}
            dialog={sources.dialog}
            onChoose={sources.choose}
            onDropped={(dropped) => void sources.take(dropped)}
            onRemove={sources.remove}
          />
        )}
      </Step>

      {onFileTab && paths.length > 1 && (
        <p className="text-sm text-muted-foreground">
          Each recording becomes its own project. They run one at a time, in the order picked.
        </p>
      )}

      <Step number={2} title="Name">
        <NameField name={name} onName={setName} />
      </Step>

      <Step
        number={3}
        title="Advanced"
        description={
          <FoldButton open={showAdvanced} disabled={!sourceChosen} onToggle={() => setAdvancedOpen((was) => !was)}>
            {advancedHint}
          </FoldButton>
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
            onNamedTimesChange={applyChapters}
            durationMs={durationMs}
            presetNote={presetNote}
            onPresetPicked={() => {
              setPresetIsUsers(true);
              setPresetNote(null);
            }}
            onBlockedChange={setBlocked}
            onSuggest={capabilities.cloud_ai && promptSuggestions ? suggest : undefined}
            submitting={submitting}
          />
        </div>
      </Step>

      {error && <ErrorText>{error}</ErrorText>}

      <div className="flex flex-wrap items-center gap-2">
        <Button size="lg" disabled={submitting || (onFileTab && sources.inspecting) || !sourceChosen || blocked} onClick={start}>
          {(submitting || (onFileTab && sources.inspecting)) && <Spinner />}
          {onLinkTab
            ? "Fetch and process"
            : onFileTab && paths.length > 1
              ? `Queue ${paths.length} recordings`
              : "Start processing"}
        </Button>
        <Button size="lg" variant="outline" onClick={cancel}>
          Cancel
        </Button>
      </div>
    </Page>
  );
}

function NameField({ name, onName }: { name: string; onName: (name: string) => void }) {
  return (
    <>
      <Label className="block space-y-1.5">
        <span>Name</span>
        <Input
          className="w-full font-normal"
          maxLength={NAME_LIMIT}
          placeholder="Project name"
          value={name}
          onChange={(event) => onName(event.target.value)}
        />
      </Label>
      <p className="text-right text-xs text-muted-foreground tabular-nums">
        {name.length}/{NAME_LIMIT}
      </p>
    </>
  );
}

/** The line that opens and folds the advanced settings. */
function FoldButton({
  open,
  disabled,
  onToggle,
  children,
}: {
  open: boolean;
  disabled: boolean;
  onToggle: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-expanded={open}
      disabled={disabled}
      onClick={onToggle}
      className="flex items-center gap-1 text-left disabled:cursor-not-allowed"
    >
      {children}
      <ChevronDownIcon className={cn("size-4 shrink-0 transition-transform", open && "rotate-180")} />
    </button>
  );
}
