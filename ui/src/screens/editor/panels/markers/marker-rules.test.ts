import { describe, expect, it } from "vitest";
import { marker } from "../../model/document-fixture";
import {
  emptyMarkersText,
  filteredMarkers,
  noteRefusal,
  renamed,
  TOO_MANY_NOTES,
  withNote,
  WRITE_NOTE_FIRST,
  type MarkerFilter,
} from "./marker-rules";

const note = { atMs: 1, author: "You", text: "Look here" };
const general = marker(0);
const hook = marker(1, { category: "hook" });
const openFix = marker(2, { category: "fix" });
const resolvedReview = marker(3, { category: "review", resolved: true });

describe("marker filters", () => {
  it.each<{ case: string; markers: (typeof general)[]; filter: MarkerFilter; shown: string[]; empty: string }>([
    {
      case: "no markers at all",
      markers: [],
      filter: { category: null, state: "all" },
      shown: [],
      empty: "No markers yet. Press M to mark the playhead.",
    },
    {
      case: "by category",
      markers: [general, hook],
      filter: { category: "hook", state: "all" },
      shown: ["marker-1"],
      empty: "No markers here.",
    },
    {
      case: "open among review and fix markers",
      markers: [general, openFix, resolvedReview],
      filter: { category: null, state: "open" },
      shown: ["marker-0", "marker-2"],
      empty: "Nothing here is still open.",
    },
    {
      case: "resolved ones",
      markers: [general, openFix, resolvedReview],
      filter: { category: null, state: "resolved" },
      shown: ["marker-3"],
      empty: "Nothing here has been resolved yet.",
    },
    {
      case: "a state asked where nothing asks for review is not applied",
      markers: [general, hook],
      filter: { category: null, state: "resolved" },
      shown: ["marker-0", "marker-1"],
      empty: "No markers here.",
    },
    {
      case: "category and state together",
      markers: [openFix, resolvedReview],
      filter: { category: "review", state: "open" },
      shown: [],
      empty: "Nothing here is still open.",
    },
  ])("$case", ({ markers, filter, shown, empty }) => {
    expect(filteredMarkers(markers, filter).map((m) => m.id)).toEqual(shown);
    expect(emptyMarkersText(markers, filter)).toBe(empty);
  });
});

describe("a marker's notes and name", () => {
  it.each([
    { text: "  ", notes: 0, refusal: WRITE_NOTE_FIRST },
    { text: "Fine", notes: 49, refusal: null },
    { text: "Fine", notes: 50, refusal: TOO_MANY_NOTES },
  ])("a note $text on a marker with $notes notes: $refusal", ({ text, notes, refusal }) => {
    expect(noteRefusal({ notes: Array.from({ length: notes }, () => note) }, text)).toBe(refusal);
  });

  it("adds a trimmed note to the named marker only", () => {
    const [first, second] = withNote([general, hook], "marker-1", { ...note, text: "  Look here " });
    expect(first).toBe(general);
    expect(second.notes).toEqual([note]);
  });

  it.each([
    { typed: "  Intro ", name: "Intro" },
    { typed: "x".repeat(130), name: "x".repeat(120) },
  ])("renames to $name", ({ typed, name }) => {
    expect(renamed([general, hook], "marker-1", typed)?.[1].name).toBe(name);
  });

  it("changes nothing for the same name or an unknown marker", () => {
    expect(renamed([general], "marker-0", " Marker 0 ")).toBeNull();
    expect(renamed([general], "marker-9", "New")).toBeNull();
  });
});
