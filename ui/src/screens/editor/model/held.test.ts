import { describe, expect, it } from "vitest";
import { heldReason } from "./held";

describe("heldReason", () => {
  const free = { preparing: false, editable: true, exporting: false };
  it.each([
    [
      "preparing comes first",
      { preparing: true, editable: false, exporting: true },
      "Captions",
      "Available once the clip has been prepared.",
    ],
    [
      "then a clip made elsewhere",
      { ...free, editable: false, exporting: true },
      "Captions",
      "This clip was made on another machine, and is edited there.",
    ],
    ["then an export", { ...free, exporting: true }, "Captions", "Waiting for the export."],
    ["then the locked track", free, "Captions", "The Captions track is locked."],
    ["nothing holds it", free, null, null],
  ] as const)("%s", (_label, hold, locked, reason) => expect(heldReason(hold, locked)).toBe(reason));
});
