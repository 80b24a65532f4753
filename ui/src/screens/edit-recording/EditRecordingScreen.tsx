import { useState } from "react";
import { CaptionStyleChoices } from "@/components/caption-style-choices";
import { Page, PageHeader } from "@/components/page";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { ChoiceCards } from "@/components/ui/choice-cards";
import { FormSection, SwitchField } from "@/components/ui/form-section";
import { Input } from "@/components/ui/input";
import { Spinner } from "@/components/ui/spinner";
import { useJobsActions } from "@/jobs/JobsProvider";
import { diskSpace, fetchAccountMedia } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { NO_BRAND } from "@/lib/caption-styles";
import { capitalise } from "@/lib/format";
import { VIDEO_FORMATS_NOTE } from "@/lib/media-formats";
import { SHAPES, STANDARD_CHOICES } from "@/lib/run-options";
import { useAnswer } from "@/lib/use-answer";
import { useNavigate } from "@/navigation/navigation";
import { FileSource, type SourceTab, SourceTabs } from "@/screens/new-project/FileSource";
import type { LibraryVideo } from "@/screens/new-project/library-source";
import { LibrarySource } from "@/screens/new-project/LibrarySource";
import { LinkSource } from "@/screens/new-project/LinkSource";
import { useCreateProjects } from "@/screens/new-project/use-create-projects";
import { useLinkChecker } from "@/screens/new-project/use-link-checker";
import { useSourceFiles } from "@/screens/new-project/use-source-files";
import { editRecordingOptions, type EditSource, namePlaceholder, projectName, suggestedName } from "./edit-recording";

const NO_PATHS: readonly string[] = [];
const SHAPE_CHOICES = SHAPES.map(({ value, label, hint }) => ({ value, label, hint }));

/** A project whose one clip is the whole recording, opened in the editor once made. */
export function EditRecordingScreen() {
  const navigate = useNavigate();
  const { revise } = useJobsActions();
  const [name, setName] = useState("");
  const [kind, setKind] = useState<SourceTab>("file");
  const [item, setItem] = useState<LibraryVideo | null>(null);
  const [shape, setShape] = useState("9:16");
  const [captionStyle, setCaptionStyle] = useState(STANDARD_CHOICES.caption_styles[0]);
  const [transcribe, setTranscribe] = useState(true);
  const fillName = (suggested: string | null) => setName((was) => (was === "" && suggested ? suggested : was));

  const creation = useCreateProjects((projects) => {
    revise();
    navigate({ name: "project", id: projects[0].id });
  });
  const { submitting, error, setError } = creation;
  const files = useSourceFiles(NO_PATHS, {
    multiple: false,
    onPicked: creation.forgetMade,
    onTitle: fillName,
    onError: setError,
  });
  const checker = useLinkChecker({ onListing: (listing) => fillName(listing.title), onCleared: () => undefined });
  const space = useAnswer(() => diskSpace(), []);

  const source: EditSource = {
    kind,
    path: files.paths[0] ?? null,
    itemName: item?.name ?? null,
    linkTitle: checker.stage === "valid" ? (checker.listing?.title ?? null) : null,
  };
  const ready = kind === "file" ? source.path !== null : kind === "library" ? item !== null : checker.stage === "valid";

  const open = async () => {
    const options = editRecordingOptions({ shape, captionStyle, transcribe });
    if (kind === "link") return creation.submitLink(checker.text, name, options);
    if (kind === "library" && item) {
      try {
        return await creation.submit([await fetchAccountMedia(item.id, item.name)], projectName(name, source), options);
      } catch (failure) {
        return setError(capitalise(errorText(failure)));
      }
    }
    if (!source.path) return setError("Choose a recording first.");
    return creation.submit([source.path], projectName(name, source), options);
  };
  const cancel = () => navigate({ name: "projects" });

  return (
    <Page narrow className="space-y-6">
      <Button variant="ghost" size="sm" onClick={cancel}>
        Cancel
      </Button>
      <PageHeader
        title="New clip project"
        description="Upload a video and edit the whole of it. No clips are cut unless you ask for them."
      />
      <div className="space-y-3">
        <SourceTabs tab={kind} onTab={setKind} />
        {kind === "link" ? (
          <LinkSource checker={checker} freeBytes={space.answer?.free_bytes ?? null} />
        ) : kind === "library" ? (
          <LibrarySource
            chosen={item}
            onChoose={(video) => {
              setItem(video);
              if (video) fillName(suggestedName({ ...source, kind: "library", itemName: video.name }));
            }}
          />
        ) : (
          <FileSource
            note={VIDEO_FORMATS_NOTE}
            paths={files.paths}
            errors={files.errors}
            inspecting={files.inspecting}
            dialog={files.dialog}
            onChoose={files.choose}
            onDropped={(dropped) => void files.take(dropped)}
            onRemove={files.remove}
          />
        )}
      </div>

      <FormSection title="Name">
        <Input
          aria-label="Name"
          className="w-full"
          placeholder={namePlaceholder(source)}
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </FormSection>

      <FormSection title="Shape" hint="A shape is a render of its own — changing it later means running the project again">
        <ChoiceCards label="Shape" choices={SHAPE_CHOICES} value={shape} onChange={setShape} columns="sm:grid-cols-4" />
      </FormSection>

      <SwitchField
        label="Transcribe the speech"
        hint="Off makes the run faster. The editor then opens with no captions or transcript, because there are no words to draw them from."
        checked={transcribe}
        onChange={setTranscribe}
      />

      <FormSection
        title="Caption template"
        hint={
          transcribe
            ? "Changed in the editor whenever you like, and turned off there too."
            : "Transcription is off, so there are no captions to style. The template is kept for when it is turned back on."
        }
        disabled={!transcribe}
      >
        <CaptionStyleChoices
          label="Caption template"
          styles={STANDARD_CHOICES.caption_styles}
          value={captionStyle}
          onChange={setCaptionStyle}
          disabled={!transcribe}
          brand={NO_BRAND}
          words={["Every", "word", "lands"]}
          width={54}
        />
      </FormSection>

      <p className="text-sm text-muted-foreground">
        {transcribe
          ? "The video is transcribed and analysed on this computer before the editor can offer captions and framing. The editor opens straight away — the recording plays while the rest is worked out."
          : "The video is analysed but not transcribed, so the editor opens with no captions or transcript. It opens straight away — the recording plays while the rest is worked out."}
      </p>

      {error && <ErrorText>{error}</ErrorText>}

      <div className="flex flex-wrap gap-2">
        <Button size="lg" disabled={submitting || files.inspecting || !ready} onClick={open}>
          {submitting && <Spinner />}
          Open the editor
        </Button>
        <Button size="lg" variant="outline" onClick={cancel}>
          Cancel
        </Button>
      </div>
    </Page>
  );
}

