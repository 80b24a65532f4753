import { IDBFactory } from "fake-indexeddb";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { BrandPanel, NO_CHANGE } from "./BrandPanel";

const KITS = [
  { id: 1, name: "Plain", is_default: false },
  { id: 2, name: "Studio", is_default: true },
];

const studio = {
  id: 2,
  name: "Studio",
  caption_style: "neon",
  text: "#FEF3C7",
  logo_uuid: "0f8fad5b-d9cb-469f-a165-70867728950e",
  logo_name: "mark.png",
  logo_corner: "top_right",
  logo_scale: 0.12,
  logo_opacity: 1,
};

const answers = {
  list_brand_kit_choices: () => ({ kits: KITS }),
  show_brand_kit: () => ({ kit: studio }),
  prepare_brand_kit: () => ({ logo: "/brand/2/mark.png" }),
};

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the Brand panel", () => {
  it("chooses the default kit, applies it as one step that Undo takes back whole, and says so when applied again", async () => {
    const document = makeDocument();
    const { store } = renderPanel(<BrandPanel />, { document, answers });
    const chooser = await screen.findByRole("combobox", { name: "Brand kit" });
    expect(chooser).toHaveTextContent("Studio");

    fireEvent.click(screen.getByRole("button", { name: "Apply to this clip" }));
    await waitFor(() => expect(store.view().captions.style).toBe("neon"));
    expect(store.view().captions.look.textColor).toBe("#fef3c7");
    expect(store.view().overlays).toMatchObject([{ id: "overlay-0", path: "/brand/2/mark.png", corner: "top_right" }]);
    expect(store.snapshot().history).toEqual(["applying “Studio”"]);

    fireEvent.click(screen.getByRole("button", { name: "Apply to this clip" }));
    expect(await screen.findByText(NO_CHANGE)).toBeInTheDocument();
    expect(store.snapshot().history).toHaveLength(1);

    act(() => store.undo());
    expect(store.view().captions.style).toBe(document.captions.style);
    expect(store.view().captions.look.textColor).toBeNull();
    expect(store.view().overlays).toEqual([]);
  });

  it.each([
    [
      "a failed list",
      { list_brand_kit_choices: () => Promise.reject("The local record is invalid.") },
      "The local record is invalid.",
    ],
    [
      "no kits",
      { list_brand_kit_choices: () => ({ kits: [] }) },
      "No brand kits yet. Make one under Brand, and it will be offered here.",
    ],
  ])("shows %s without a chooser", async (_case, override, text) => {
    renderPanel(<BrandPanel />, { answers: { ...answers, ...override } });
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByRole("combobox")).toBeNull();
  });

  it("shows a kit that could not be adopted and leaves the clip as it was", async () => {
    const { store } = renderPanel(<BrandPanel />, {
      answers: { ...answers, show_brand_kit: () => Promise.reject("the site refused this project: The record was not found.") },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Apply to this clip" }));
    expect(await screen.findByText("the site refused this project: The record was not found.")).toBeInTheDocument();
    expect(store.snapshot().history).toEqual([]);
  });

  it.each([
    [
      "a clip made on another machine",
      { rerenderable: false },
      false,
      "This clip was made on another machine, and is edited there.",
    ],
    ["locked captions", {}, true, "The Captions track is locked."],
  ])("holds the button for %s and says why", async (_case, capabilities, lockCaptions, reason) => {
    const base = makeDocument();
    const { store } = renderPanel(<BrandPanel />, {
      answers,
      document: { ...base, capabilities: { ...base.capabilities, ...capabilities } },
    });
    const button = await screen.findByRole("button", { name: "Apply to this clip" });
    if (lockCaptions) act(() => store.toggleLock("captions"));
    expect(button).toBeDisabled();
    expect(screen.getByRole("status")).toHaveTextContent(reason);
  });

  it("drops an answer that arrives after the panel closed", async () => {
    let adopt: (kit: unknown) => void = () => undefined;
    const { store } = renderPanel(<BrandPanel />, {
      answers: { ...answers, show_brand_kit: () => new Promise((resolve) => (adopt = resolve)) },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Apply to this clip" }));
    cleanup();
    await act(async () => adopt({ kit: studio }));
    expect(store.snapshot().history).toEqual([]);
  });
});
