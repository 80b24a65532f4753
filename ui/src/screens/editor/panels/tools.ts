// The tools of the rail, in the order they are listed, and when each is offered.
import type { ClipDocument } from "../model/document";

export type ToolName =
  | "inspector"
  | "framing"
  | "follow"
  | "captions"
  | "text"
  | "media"
  | "broll"
  | "audio"
  | "tidy"
  | "markers"
  | "history"
  | "wording"
  | "brand";

interface Tool {
  name: ToolName;
  label: string;
  offered: (document: ClipDocument) => boolean;
}

const always = () => true;
const rerenderable = (document: ClipDocument) => document.capabilities.rerenderable;
const hasPhrases = (document: ClipDocument) => document.captions.phrases.length > 0;

export const TOOLS: readonly Tool[] = [
  { name: "inspector", label: "Properties", offered: always },
  { name: "framing", label: "Framing", offered: rerenderable },
  { name: "follow", label: "Follow", offered: (document) => document.capabilities.canFollow },
  { name: "captions", label: "Captions", offered: hasPhrases },
  { name: "text", label: "Text", offered: rerenderable },
  { name: "media", label: "Media", offered: (document) => document.capabilities.canAddMedia },
  { name: "broll", label: "B-roll", offered: (document) => document.capabilities.canFindFootage },
  { name: "audio", label: "Audio", offered: rerenderable },
  { name: "tidy", label: "Tidy", offered: (document) => rerenderable(document) && hasPhrases(document) },
  { name: "markers", label: "Markers", offered: always },
  { name: "history", label: "History", offered: always },
  { name: "wording", label: "Details", offered: always },
  { name: "brand", label: "Brand", offered: always },
];

/** The tools the rail lists for this clip. */
export const offeredTools = (document: ClipDocument) => TOOLS.filter((tool) => tool.offered(document));

export const toolLabel = (name: string | null) => TOOLS.find((tool) => tool.name === name)?.label ?? null;
