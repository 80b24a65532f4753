import { IDBFactory } from "fake-indexeddb";
import { fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { DetailsPanel } from "./DetailsPanel";
import { HistoryPanel } from "./HistoryPanel";
import { renderPanel } from "../frame/test-editor";

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

const leaveWith = (label: string, value: string) => {
  const field = screen.getByLabelText(label);
  fireEvent.change(field, { target: { value } });
  fireEvent.blur(field);
};

describe("the Details panel", () => {
  it("sends the wording when a changed field is left, and nothing for a field left as it was", () => {
    const { store } = renderPanel(<DetailsPanel />);
    leaveWith("Title", "A title");
    expect(store.snapshot().history).toEqual([]);
    leaveWith("Hashtags", "#talks, short  #video");
    leaveWith("Title", "  ");
    expect(store.snapshot().view.clip).toMatchObject({ title: null, hashtags: ["talks", "short", "video"] });
    expect(screen.getByLabelText("Hashtags")).toHaveValue("#talks #short #video");
  });
});

describe("the History panel", () => {
  it("starts at the clip as it opened and steps to any entry, keeping the later ones listed", () => {
    const { store } = renderPanel(
      <>
        <DetailsPanel />
        <HistoryPanel />
      </>,
    );
    leaveWith("Title", "First");
    leaveWith("Description", "Second");
    const entries = () => screen.getAllByRole("listitem").map((item) => item.textContent);
    expect(entries()[0]).toBe("As it opened");
    fireEvent.click(screen.getByRole("button", { name: "As it opened" }));
    expect(store.snapshot().view.clip).toMatchObject({ title: "A title", description: null });
    expect(entries()).toHaveLength(3);
    fireEvent.click(screen.getAllByRole("listitem")[2].querySelector("button")!);
    expect(store.snapshot().view.clip).toMatchObject({ title: "First", description: "Second" });
  });
});
