import { IDBFactory } from "fake-indexeddb";
import { fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { StartEnd } from "../../model/document";
import { makeDocument, phrasesOf } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { TidyPanel } from "./TidyPanel";

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

/** "So um right", then after a 1.6 s pause "uh okay"; each word 400 ms. */
function document(cuts: StartEnd[] = []) {
  const base = makeDocument();
  const [first] = phrasesOf([["So", "um", "right"]]);
  const [second] = phrasesOf([["uh", "okay"]], { atMs: 2_800 });
  second.words = second.words.map((word) => ({ ...word, phrase: 1 }));
  const removals = cuts.map((range) => ({ range, reason: "by_hand" }));
  return makeDocument({ captions: { ...base.captions, phrases: [first, second] }, edit: { ...base.edit, removals } });
}

const toCut = () =>
  within(screen.getByRole("list", { name: "To cut" }))
    .getAllByRole("listitem")
    .map((item) => item.textContent);
const rangesCut = (store: ReturnType<typeof renderPanel>["store"]) => store.snapshot().view.edit.removals.map((r) => r.range);

describe("the Tidy panel", () => {
  it("cuts the chosen fillers and pauses in one step with the cuts already made", () => {
    const { store } = renderPanel(<TidyPanel />, { document: document([{ start: 20_000, end: 21_000 }]) });
    expect(toCut()).toEqual(["Filler word · um", "Pause · 1.6 s", "Filler word · uh"]);
    fireEvent.click(screen.getByLabelText("Cut the filler word at 00:00:02:24"));
    fireEvent.click(screen.getByRole("button", { name: "Cut 2" }));
    expect(rangesCut(store)).toEqual([
      { start: 10_400, end: 10_800 },
      { start: 11_200, end: 12_550 },
      { start: 20_000, end: 21_000 },
    ]);
    expect(store.snapshot().history).toHaveLength(1);
    expect(toCut()).toEqual(["Filler word · uh"]);
  });

  it("lists the cuts made apart, by what they took out, and puts one back", () => {
    const { store } = renderPanel(<TidyPanel />, {
      document: document([
        { start: 10_400, end: 10_800 },
        { start: 11_200, end: 12_550 },
      ]),
    });
    expect(toCut()).toEqual(["Filler word · uh"]);
    const cut = within(screen.getByRole("list", { name: "Already cut" })).getAllByRole("listitem");
    expect(cut.map((item) => item.firstChild?.textContent)).toEqual(["um", "1.6 s"]);
    fireEvent.click(within(cut[0]).getByRole("button", { name: "Put back" }));
    expect(rangesCut(store)).toEqual([{ start: 11_200, end: 12_550 }]);
  });

  it("refuses a cut that would take out the whole clip", () => {
    const base = makeDocument();
    renderPanel(<TidyPanel />, {
      document: makeDocument({
        captions: { ...base.captions, phrases: phrasesOf([["um"]], { wordMs: 30_000 }) },
      }),
    });
    expect(screen.getByRole("button", { name: "Cut 1" })).toBeDisabled();
    expect(screen.getByText("That would take out the whole clip.")).toBeInTheDocument();
  });
});
