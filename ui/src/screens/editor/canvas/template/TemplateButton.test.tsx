import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument, sequenceEntry } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { alreadyLooks, TemplateButton } from "./TemplateButton";

const template = (id: string, name: string, layout: string | null, members: Record<string, unknown> = {}) => ({
  id,
  name,
  options: layout ? { layout } : {},
  caption_style: null,
  brand_kit_id: null,
  ...members,
});

const page = (assets: unknown[]) => () => ({ assets, next_cursor: null });

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

async function openList(answers: Parameters<typeof renderPanel>[1]) {
  const editor = renderPanel(<TemplateButton />, answers);
  fireEvent.click(screen.getByRole("button", { name: "Template" }));
  return { ...editor, dialog: await screen.findByRole("dialog", { name: "Template" }) };
}

describe("the Template button", () => {
  it("gives a template's layout and caption style in one step and closes, and says when a template changes nothing", async () => {
    const { store, dialog } = await openList({
      answers: {
        list_templates: page([
          template("bars", "Whole frame", "letterbox", { caption_style: "neon" }),
          template("same", "Speaker", "active_speaker"),
        ]),
      },
    });
    fireEvent.click(await within(dialog).findByRole("button", { name: "Whole frame" }));
    await vi.waitFor(() => expect(store.snapshot().history).toEqual(["applying “Whole frame”"]));
    expect(store.view().frame.layout).toBe("letterbox");
    expect(store.view().captions.style).toBe("neon");
    await vi.waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    act(() => store.undo());
    expect(store.view().frame.layout).toBe("active_speaker");
    expect(store.view().captions.style).toBe("bold");

    fireEvent.click(screen.getByRole("button", { name: "Template" }));
    const again = await screen.findByRole("dialog", { name: "Template" });
    fireEvent.click(await within(again).findByRole("button", { name: "Speaker" }));
    expect(await within(again).findByText(alreadyLooks("Speaker"))).toBeInTheDocument();
    expect(screen.getByRole("dialog", { name: "Template" })).toBe(again);
    expect(store.snapshot().history).toEqual([]);
  });

  it("counts the cuts that keep a layout of their own and gives them the template's", async () => {
    const own = { kind: "layout", layout: "grid", frame: null } as const;
    const document = makeDocument({
      sequence: [
        sequenceEntry("clip-0", { start: 10_000, end: 15_000 }, { framing: own }),
        sequenceEntry("clip-1", { start: 15_000, end: 20_000 }, { timelineStartMs: 5_000, timelineEndMs: 10_000 }),
      ],
    });
    const { store, dialog } = await openList({
      document,
      answers: { list_templates: page([template("bars", "Bars", "letterbox")]) },
    });
    fireEvent.click(await within(dialog).findByRole("button", { name: "Bars" }));
    expect(await within(dialog).findByText("1 cut keeps its own layout.")).toBeInTheDocument();
    expect(within(dialog).queryByRole("button", { name: "Bars" })).toBeNull();
    fireEvent.click(within(dialog).getByRole("button", { name: "Give them the template’s layout" }));
    expect(store.view().sequence[0].framing).toMatchObject({ kind: "layout", layout: "letterbox" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.snapshot().history).toEqual(["applying “Bars”", "giving cuts the template’s layout"]);
  });

  it("says where templates are made when there are none", async () => {
    const { dialog } = await openList({ answers: { list_templates: page([]) } });
    expect(
      await within(dialog).findByText("No templates yet. Make one under Templates, and it will be offered here."),
    ).toBeInTheDocument();
  });
});
