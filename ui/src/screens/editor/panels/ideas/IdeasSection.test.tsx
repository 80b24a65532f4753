import { IDBFactory } from "fake-indexeddb";
import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument } from "../../model/document-fixture";
import { AudioPanel } from "../AudioPanel";
import { BrollPanel } from "../broll/BrollPanel";
import { renderPanel, TestCommands } from "../../frame/test-editor";

const idea = (kind: string, what: string) => ({ kind, start_ms: 1000, end_ms: 3000, what, why: "It is described", keywords: [] });

/** The B-roll and Audio panels side by side, as one editor holds them. */
function openBoth(answers: NonNullable<Parameters<typeof renderPanel>[1]>["answers"], accountSync = true) {
  const document = makeDocument();
  return renderPanel(
    <TestCommands>
      <BrollPanel />
      <AudioPanel />
    </TestCommands>,
    { document, accountSync, answers: { clip_spec: () => document, ...answers } },
  );
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the Ideas lists", () => {
  it("are offered only by a host that syncs with an account", () => {
    openBoth({}, false);
    expect(screen.queryByRole("region", { name: "Ideas" })).toBeNull();
  });

  it("fill both panels from one answer, asked about the clip as kept, and are dismissed one by one", async () => {
    const suggestions = vi.fn(() => ({
      suggestions: [idea("footage", "A busy street"), idea("footage", "Rain"), idea("sound", "A door")],
    }));
    const kept = vi.fn(() => makeDocument());
    openBoth({ clip_spec: kept, clip_suggestions: suggestions });
    const [footage, sound] = screen.getAllByRole("region", { name: "Ideas" });
    fireEvent.click(within(footage).getByRole("button", { name: "Ask for ideas" }));
    expect(await within(footage).findByText("A busy street")).toBeInTheDocument();
    expect(within(sound).getByText("A door")).toBeInTheDocument();
    expect(within(sound).getByRole("button", { name: "Ask again" })).toBeInTheDocument();
    expect(suggestions).toHaveBeenCalledTimes(1);
    expect(kept).toHaveBeenCalledTimes(1);

    fireEvent.click(within(footage).getByRole("button", { name: "Dismiss Rain" }));
    expect(within(footage).queryByText("Rain")).toBeNull();
    expect(within(footage).getByText("A busy street")).toBeInTheDocument();
  });

  it("say when an answer holds nothing of a panel's kind, and show a failure", async () => {
    openBoth({ clip_suggestions: () => ({ suggestions: [idea("sound", "A door")] }) });
    const [footage] = screen.getAllByRole("region", { name: "Ideas" });
    fireEvent.click(within(footage).getByRole("button", { name: "Ask for ideas" }));
    expect(await within(footage).findByText("Nothing here needs footage over it.")).toBeInTheDocument();
    cleanup();
    openBoth({
      clip_suggestions: () =>
        Promise.reject("the site refused this project: This account service is unavailable in Offline Edition."),
    });
    const [again] = screen.getAllByRole("region", { name: "Ideas" });
    fireEvent.click(within(again).getByRole("button", { name: "Ask for ideas" }));
    expect(await within(again).findByText(/This account service is unavailable/)).toBeInTheDocument();
  });
});
