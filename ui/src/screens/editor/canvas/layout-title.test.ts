import { describe, expect, it } from "vitest";
import type { ClipDocument } from "../model/document";
import type { PieceFraming } from "../model/document-frame";
import { makeDocument, sequenceEntry } from "../model/document-fixture";
import type { Selection } from "../model/selection";
import { layoutTitle } from "./layout-title";

const LAYOUT: PieceFraming = { kind: "layout", layout: "split_screen", frame: null };
const sequence = (...framings: PieceFraming[]) =>
  framings.map((framing, index) => sequenceEntry(`clip-${index}`, { start: 0, end: 1000 }, { framing }));
const base = makeDocument();
const items = (...ids: string[]): Selection => ({ kind: "items", ids });

describe("the Layout menu's title", () => {
  it.each<[string, Partial<ClipDocument>, Selection, string]>([
    ["the clip's layout by its short name", { frame: { ...base.frame, layout: "active_speaker" } }, { kind: "none" }, "Speaker"],
    ["a layout it does not know, with spaces", { frame: { ...base.frame, layout: "new_thing" } }, { kind: "none" }, "new thing"],
    [
      "framed by hand",
      { frame: { ...base.frame, manual: { zoom: 1, keyframes: [], automatic: "active_speaker" } } },
      { kind: "none" },
      "By hand",
    ],
    ["following a subject", { follow: { ...({} as NonNullable<ClipDocument["follow"]>) } }, { kind: "none" }, "Following"],
    ["selected pieces framed alike", { sequence: sequence({ kind: "fit" }, { kind: "fit" }) }, items("clip-0", "clip-1"), "Fit"],
    ["one selected piece with a layout", { sequence: sequence(LAYOUT, { kind: "auto" }) }, items("clip-0"), "Panes"],
    ["one selected piece framed automatically", { sequence: sequence(LAYOUT, { kind: "auto" }) }, items("clip-1"), "Automatic"],
    [
      "selected pieces framed differently",
      { sequence: sequence({ kind: "fill", x: 0.5, y: 0.5 }, LAYOUT) },
      items("clip-0", "clip-1"),
      "Mixed",
    ],
    ["a selected overlay leaves the clip's own", { sequence: sequence(LAYOUT) }, items("overlay-0"), "Speaker"],
  ])("%s", (_name, members, selection, title) => {
    expect(layoutTitle(makeDocument({ frame: { ...base.frame, layout: "active_speaker" }, ...members }), selection)).toBe(title);
  });
});
