import { IDBFactory } from "fake-indexeddb";
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument } from "../../model/document-fixture";
import { lookFromWire } from "../../model/look-wire";
import { renderPanel } from "../../frame/test-editor";
import { MADE_ELSEWHERE, NONE_TO_GIVE, ThisLook } from "./ThisLook";

/** A clip with a look of its own: no outline, capitals and a typeface the kit does not keep. */
function lookedDocument() {
  const document = makeDocument();
  document.captions.style = "neon";
  document.captions.look = lookFromWire({ text_color: "#fef3c7", outline_color: "none", uppercase: true, typeface: "anton" });
  return document;
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("saving this look as a brand kit", () => {
  it("saves the style, colours, capitals and size under the name given, without an outline of none", async () => {
    let saved: Record<string, unknown> = {};
    renderPanel(<ThisLook />, {
      document: lookedDocument(),
      answers: {
        save_brand_kit: (args) => {
          saved = args;
          return { id: 7, name: "Night", is_default: false };
        },
      },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save as a brand kit" }));
    const dialog = screen.getByRole("dialog", { name: "Save this look as a brand kit" });
    const name = within(dialog).getByLabelText("Name");
    expect(name).toHaveValue("My captions");
    expect(name).toHaveAttribute("maxLength", "60");
    fireEvent.change(name, { target: { value: "   " } });
    expect(within(dialog).getByRole("button", { name: "Save" })).toBeDisabled();
    fireEvent.change(name, { target: { value: "  Night " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));

    expect(await screen.findByText("Saved as “Night”. The Brand panel offers it now.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(saved).toEqual({
      kit: null,
      fields: { name: "Night", caption_style: "neon", text: "#fef3c7", uppercase: true },
      logo: null,
      music: null,
    });
  });

  it("keeps the dialog open with the failure", async () => {
    renderPanel(<ThisLook />, {
      answers: { save_brand_kit: () => Promise.reject("the site refused this project: The name is too long.") },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save as a brand kit" }));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    const dialog = await screen.findByRole("dialog");
    expect(await within(dialog).findByText("the site refused this project: The name is too long.")).toBeInTheDocument();
  });
});

describe("using this look on every clip", () => {
  it.each([
    [1, "Use this look on 1 other clip?", "Use on 1 clip", "Given to 1 other clip. Render it to see the look."],
    [3, "Use this look on 3 other clips?", "Use on 3 clips", "Given to 3 other clips. Render them to see the look."],
  ])("counts %i clips first, then gives them the look once confirmed", async (count, title, confirm, given) => {
    const fake = { calls: [] as Record<string, unknown>[] };
    renderPanel(<ThisLook />, {
      document: lookedDocument(),
      answers: {
        apply_to_project_clips: (args) => {
          fake.calls.push(args);
          return count;
        },
      },
    });
    fireEvent.click(screen.getByRole("button", { name: "Use on every clip here" }));
    const dialog = await screen.findByRole("dialog", { name: title });
    expect(dialog).toHaveTextContent(
      "Their captions (every clip but this one and its other shapes) take this clip’s template, typeface",
    );
    fireEvent.click(within(dialog).getByRole("button", { name: confirm }));
    expect(await screen.findByText(given)).toBeInTheDocument();
    const change = {
      caption_style: "neon",
      caption_look: { text_color: "#fef3c7", outline_color: "none", uppercase: true, typeface: "anton" },
    };
    expect(fake.calls).toEqual([
      { id: expect.any(String), exceptRank: 1, change, dryRun: true },
      { id: expect.any(String), exceptRank: 1, change, dryRun: false },
    ]);
  });

  it("asks nothing more when no other clip can take it", async () => {
    const calls: unknown[] = [];
    renderPanel(<ThisLook />, { answers: { apply_to_project_clips: (args) => (calls.push(args), 0) } });
    fireEvent.click(screen.getByRole("button", { name: "Use on every clip here" }));
    expect(await screen.findByText(NONE_TO_GIVE)).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(calls).toHaveLength(1));
  });

  it("is held, with why, for a clip made on another machine", () => {
    const base = makeDocument();
    renderPanel(<ThisLook />, { document: { ...base, capabilities: { ...base.capabilities, rerenderable: false } } });
    const button = screen.getByRole("button", { name: "Use on every clip here" });
    expect(button).toBeDisabled();
    expect(button).toHaveAttribute("title", MADE_ELSEWHERE);
  });
});
