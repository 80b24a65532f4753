import { describe, expect, it } from "vitest";
import { makeDocument } from "../model/document-fixture";
import { conflictText, howLongAgo, preparingText, recoveryText, renderRefusal, scoreBadge } from "./frame-texts";
import { sizeAfterKey } from "./panel-size";

const NOW = 1_800_000_000_000;
const MINUTE = 60_000;

describe("howLongAgo", () => {
  it.each([
    [0, "a moment ago"],
    [59_999, "a moment ago"],
    [MINUTE, "1 minute ago"],
    [2.4 * MINUTE, "2 minutes ago"],
    [59.6 * MINUTE, "60 minutes ago"],
    [90 * MINUTE, "2 hours ago"],
    [25 * 60 * MINUTE, "1 day ago"],
    [-5000, "a moment ago"],
  ])("reads %d ms as %s", (passed, text) => {
    expect(howLongAgo(NOW - passed, NOW)).toBe(text);
  });
});

it.each([
  ["markers", "Changes to markers made 3 minutes ago never reached the engine. They were kept on this machine."],
  ["changes", "Changes made 3 minutes ago never reached the engine. They were kept on this machine."],
])("offers kept work by what it touched (%s) and when", (describing, text) => {
  expect(recoveryText({ at: NOW - 3 * MINUTE, describing }, NOW)).toBe(text);
});

it.each([
  [
    { failure: null, conflictOnMarkers: false },
    "This clip was changed somewhere else before your change reached it. Your change has not been saved.",
  ],
  [
    { failure: "edit conflict: revision 4", conflictOnMarkers: true },
    "edit conflict: revision 4 Your change has not been saved. Markers are saved as one list, so whichever you keep, notes only the other side has are lost.",
  ],
])("words a conflict", (snapshot, text) => {
  expect(conflictText(snapshot)).toBe(text);
});

it("names the preparation state in words", () => {
  expect(preparingText("fetching_source")).toBe(
    "Still fetching source. The recording plays now; the tools that write to a document open when there is one.",
  );
});

it.each<[string, Parameters<typeof renderRefusal>[0], string | null]>([
  ["while rendering", { busy: "rendering", save: "saved", needsRender: true }, "This clip is already rendering."],
  ["while exporting", { busy: "exporting", save: "saved", needsRender: true }, "Something is already running."],
  ["with unsaved changes", { busy: null, save: "unsaved", needsRender: true }, "Wait for your changes to finish saving."],
  ["when the file is current", { busy: null, save: "saved", needsRender: false }, "The clip on disk is up to date."],
  ["when it can", { busy: null, save: "saved", needsRender: true }, null],
])("refuses Render %s", (_label, snapshot, reason) => {
  expect(renderRefusal(snapshot)).toBe(reason);
});

it.each<[string, Parameters<typeof scoreBadge>[0], ReturnType<typeof scoreBadge>]>([
  ["a manual upload", { ...makeDocument(), origin: "manual_upload" }, { text: "Your video", strong: false }],
  ["a strong score", makeDocument(), { text: "0.80", strong: true }],
  ["a weak score", { ...makeDocument(), clip: { ...makeDocument().clip, score: 0.456 } }, { text: "0.46", strong: false }],
  ["a clip cut along the user's ranges", { ...makeDocument(), clip: { ...makeDocument().clip, scored: false } }, null],
])("badges %s", (_label, document, badge) => {
  expect(scoreBadge(document)).toEqual(badge);
});

describe("sizeAfterKey", () => {
  it.each<[Parameters<typeof sizeAfterKey>[0], number, string, boolean, number | null]>([
    ["transcript", 288, "ArrowRight", false, 304],
    ["transcript", 288, "ArrowLeft", true, 224],
    ["transcript", 230, "ArrowLeft", false, 220],
    ["inspector", 288, "ArrowLeft", false, 304],
    ["inspector", 550, "ArrowLeft", true, 560],
    ["tracks", 320, "ArrowUp", false, 336],
    ["tracks", 320, "ArrowDown", true, 256],
    ["tracks", 320, "Home", false, 120],
    ["tracks", 320, "End", false, 640],
    ["inspector", 400, "Enter", false, 288],
    ["transcript", 288, "ArrowUp", false, null],
  ])("moves %s from %d by %s (Shift %s) to %s", (panel, size, key, shift, after) => {
    expect(sizeAfterKey(panel, size, key, shift)).toBe(after);
  });
});
