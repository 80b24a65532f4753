// The run options of a project made to edit a whole recording, and its name.
import { initialRunOptions, FULL_LENGTH, type RunOptions } from "@/lib/run-options";
import type { SourceTab } from "@/screens/new-project/FileSource";
import { fileTitle } from "@/screens/new-project/source-files";

export interface EditChoices {
  shape: string;
  captionStyle: string;
  transcribe: boolean;
}

/** One clip, the whole recording, in one shape; nothing is asked of the online service. */
export const editRecordingOptions = ({ shape, captionStyle, transcribe }: EditChoices): RunOptions => ({
  ...initialRunOptions(undefined, { cloud_ai: false }),
  layout: null,
  caption_style: captionStyle,
  aspect_ratios: [shape],
  captions: transcribe,
  transcribe,
  clip_length: FULL_LENGTH,
  clip_count: 1,
});

export interface EditSource {
  kind: SourceTab;
  path: string | null;
  /** The chosen library item's name. */
  itemName: string | null;
  /** The found link's title. */
  linkTitle: string | null;
}

/** The name a chosen source suggests: the file's or the item's bare name, else the link's title. */
export function suggestedName({ kind, path, itemName, linkTitle }: EditSource): string | null {
  if (kind === "file") return path ? fileTitle(path) : null;
  if (kind === "library") return itemName ? fileTitle(itemName) : null;
  return linkTitle;
}

export const namePlaceholder = (source: EditSource) => suggestedName(source) ?? "Episode 14";

/** The project's name: what was typed, else what the file or item suggests; a link keeps the field as it is. */
export function projectName(typed: string, source: EditSource): string {
  if (source.kind === "link" || typed.trim() !== "") return typed;
  return suggestedName(source) ?? typed;
}
