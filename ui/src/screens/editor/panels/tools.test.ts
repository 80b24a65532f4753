import { describe, expect, it } from "vitest";
import { makeDocument } from "../model/document-fixture";
import { offeredTools } from "./tools";

const NOTHING = {
  rerenderable: false,
  canChangeAspectRatio: false,
  canAddMedia: false,
  canFindFootage: false,
  canPreview: false,
  canFollow: false,
};

describe("the tool rail", () => {
  it.each([
    {
      clip: "made here",
      document: makeDocument(),
      tools: [
        "Properties",
        "Framing",
        "Follow",
        "Captions",
        "Text",
        "Media",
        "B-roll",
        "Audio",
        "Tidy",
        "Markers",
        "History",
        "Details",
        "Brand",
      ],
    },
    {
      clip: "made on another machine",
      document: makeDocument({ capabilities: NOTHING }),
      tools: ["Properties", "Captions", "Markers", "History", "Details", "Brand"],
    },
    {
      clip: "without captions",
      document: makeDocument({ captions: { ...makeDocument().captions, phrases: [] } }),
      tools: ["Properties", "Framing", "Follow", "Text", "Media", "B-roll", "Audio", "Markers", "History", "Details", "Brand"],
    },
  ])("lists the tools offered for a clip $clip, in order", ({ document, tools }) => {
    expect(offeredTools(document).map((tool) => tool.label)).toEqual(tools);
  });
});
