// The edits the editor makes, before they are compiled to changes.
import type { Marker, StartEnd } from "../document";
import type { Cleanup, Mix, Overlay, SoundLayer } from "../document-layers";
import type { CaptionHighlight, CaptionLook, CaptionWord } from "../document-captions";
import type { FollowSection, ManualFraming, SequenceEntry } from "../document-frame";
import { type BreakKind } from "./wire";

export type EditCommand =
  | { kind: "trim"; startMs: number; endMs: number }
  | { kind: "sequence"; clips: SequenceEntry[]; describing: string }
  | { kind: "media"; paths: string[]; clips: SequenceEntry[] | null }
  | { kind: "cut"; ranges: StartEnd[] }
  | { kind: "restoreCuts" }
  | { kind: "layout"; layout: string }
  | { kind: "aspectRatio"; aspectRatio: string }
  | { kind: "captionStyle"; style: string }
  | { kind: "captionPlacement"; placement: number }
  | { kind: "captionsEnabled"; enabled: boolean }
  | { kind: "colourWord"; phrase: number; word: number; color: string | null }
  | { kind: "correctWord"; phrase: number; word: number; text: string }
  | { kind: "overlays"; overlays: Overlay[]; describing: string }
  | { kind: "framing"; framing: ManualFraming | null; describing: string }
  | { kind: "follow"; following: FollowSection | null; fitTo?: StartEnd | null; describing: string }
  | { kind: "cover"; atMs: number }
  | { kind: "music"; path: string; gainDb: number; duck: boolean; fadeInMs: number; fadeOutMs: number }
  | { kind: "removeMusic" }
  | { kind: "audioLayers"; layers: SoundLayer[]; describing: string }
  | { kind: "audioMix"; mix: Mix }
  | { kind: "speechCleanup"; cleanup: Cleanup }
  | { kind: "filler"; filler: { path: string; fromMs: number } | null }
  | { kind: "markers"; markers: Marker[]; describing: string }
  | { kind: "hideWords"; words: CaptionWord[]; hidden: boolean }
  | { kind: "wordTiming"; word: CaptionWord; startShiftMs: number; endShiftMs: number }
  | { kind: "captionBoundary"; word: CaptionWord; to: BreakKind }
  | { kind: "captionHighlights"; highlights: CaptionHighlight[] }
  | { kind: "captionLook"; look: CaptionLook }
  | { kind: "wording"; title: string | null; description: string | null; hashtags: string[] }
  | { kind: "batch"; commands: EditCommand[]; describing: string };
