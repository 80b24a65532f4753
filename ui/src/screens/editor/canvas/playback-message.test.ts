import { describe, expect, it } from "vitest";
import { makeDocument, mediaEntry, sequenceEntry } from "../model/document-fixture";
import { timelinePieces } from "../model/timeline";
import { FOOTAGE_MISSING, playbackMessage, RECORDING_MISSING, RECORDING_UNPLAYABLE } from "./playback-message";

const [recording, footage] = timelinePieces(
  makeDocument({
    media: [mediaEntry("/media/b-roll.mp4")],
    sequence: [
      sequenceEntry("clip-0", { start: 0, end: 1000 }),
      sequenceEntry("clip-1", { start: 0, end: 1000 }, { media: 0, timelineStartMs: 1000, timelineEndMs: 2000 }),
    ],
  }),
);

describe("what the stage says about the piece at the playhead", () => {
  it.each([
    ["nothing while the recording plays", recording, "/asset/r.mp4", false, false, null],
    ["the recording's format when this window cannot decode it", recording, "/asset/r.mkv", false, true, RECORDING_UNPLAYABLE],
    ["the recording is not here when it would not load", recording, "/asset/r.mp4", true, false, RECORDING_MISSING],
    ["nothing while footage plays", footage, "/asset/b.mp4", false, false, null],
    ["footage with no file", footage, null, false, false, FOOTAGE_MISSING],
    ["footage that would not load", footage, "/asset/b.mp4", true, false, FOOTAGE_MISSING],
  ])("%s", (_name, piece, source, failed, unplayable, message) => {
    expect(playbackMessage(piece, source, failed, unplayable)).toBe(message);
  });
});
