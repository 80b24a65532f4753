// The editor's work for one edit on a long clip: compile it against the view,
// fold it into what is waiting to be sent, and lay that over the document.
// structuredClone of the same document is the yardstick.
import { bench, describe } from "vitest";
import { compileChange, mergeChanges, type EditCommand, type WireChange } from "../src/screens/editor/model/change";
import {
  makeDocument,
  marker,
  mediaEntry,
  overlay,
  phrasesOf,
  sequenceEntry,
} from "../src/screens/editor/model/document-fixture";
import { viewOf } from "../src/screens/editor/model/view";

const SPAN_START = 60_000;
const CLIP_MS = 600_000;
const PIECE_MS = CLIP_MS / 40;

const words = Array.from({ length: 500 }, (_, phrase) => Array.from({ length: 4 }, (_, word) => `word${phrase * 4 + word}`));
const pieces = Array.from({ length: 40 }, (_, i) => {
  const timeline = { timelineStartMs: i * PIECE_MS, timelineEndMs: (i + 1) * PIECE_MS };
  return i % 10 === 9
    ? sequenceEntry(`clip-${i}`, { start: 0, end: PIECE_MS }, { media: 0, ...timeline })
    : sequenceEntry(`clip-${i}`, { start: SPAN_START + i * PIECE_MS, end: SPAN_START + (i + 1) * PIECE_MS }, timeline);
});
const document = makeDocument({
  source: {
    durationMs: 3_600_000,
    spanStartMs: SPAN_START,
    spanEndMs: SPAN_START + CLIP_MS,
    width: 1920,
    height: 1080,
    frameRate: 30,
  },
  captions: { ...makeDocument().captions, phrases: phrasesOf(words, { wordMs: CLIP_MS / 2_000, spanStartMs: SPAN_START }) },
  media: [mediaEntry("/media/broll.mp4")],
  sequence: pieces,
  edit: { segments: [], removals: [] },
  overlays: Array.from({ length: 60 }, (_, i) => overlay(i)),
  markers: Array.from({ length: 100 }, (_, i) => marker(i)),
});

// Something already waiting to be sent, as while the user works.
const pending: WireChange = { title: "Waiting", word_hidden: [{ source_start_ms: SPAN_START, hidden: true }] };

function edit(command: EditCommand) {
  const view = viewOf(document, pending);
  const compiled = compileChange(command, view);
  if (!compiled) throw new Error("The benchmark's edit changed nothing.");
  return viewOf(document, mergeChanges(pending, compiled.forward));
}

describe("one edit on a 10-minute clip of 2,000 words, 40 pieces, 60 overlays and 100 markers", () => {
  bench("structuredClone of the document", () => {
    structuredClone(document);
  });
  bench("word correction", () => {
    edit({ kind: "correctWord", phrase: 250, word: 2, text: "corrected" });
  });
  bench("cut", () => {
    edit({ kind: "cut", ranges: [{ start: SPAN_START + 100_000, end: SPAN_START + 101_000 }] });
  });
  bench("sequence change", () => {
    edit({ kind: "sequence", clips: [pieces[1], pieces[0], ...pieces.slice(2)], describing: "moving a clip" });
  });
});
