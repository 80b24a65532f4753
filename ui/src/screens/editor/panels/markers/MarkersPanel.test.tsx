import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument, marker } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { NO_CHAPTERS_YET } from "./chapters";
import { MarkersPanel } from "./MarkersPanel";

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

const chapters = () =>
  within(screen.getByRole("list", { name: "Chapters" }))
    .getAllByRole("listitem")
    .map((line) => line.textContent);

describe("the Markers panel", () => {
  it("names a marker, which its chapter shows, and adds the chapters to the description", () => {
    const { store } = renderPanel(<MarkersPanel />, {
      document: makeDocument({ markers: [marker(0, { atMs: 2_000, name: "" }), marker(1, { atMs: 15_000, name: "Point" })] }),
    });
    expect(chapters()).toEqual(["0:00 General", "0:15 Point"]);
    const name = screen.getByLabelText("Name of the marker at 0:02");
    fireEvent.change(name, { target: { value: "Hello" } });
    fireEvent.blur(name);
    expect(chapters()).toEqual(["0:00 Hello", "0:15 Point"]);
    expect(store.snapshot().history).toEqual(["changing a marker"]);
    fireEvent.click(screen.getByRole("button", { name: "Add to description" }));
    expect(store.snapshot().view.clip).toMatchObject({
      title: "A title",
      description: "0:00 Hello\n0:15 Point",
      hashtags: ["one", "two"],
    });
  });

  it("keeps Add to description off until there are chapters", () => {
    renderPanel(<MarkersPanel />, { document: makeDocument({ markers: [marker(0, { atMs: 2_000 })] }) });
    expect(screen.getByRole("button", { name: "Add to description" })).toBeDisabled();
    expect(screen.getByText(NO_CHAPTERS_YET)).toBeInTheDocument();
  });

  it("filters by kind and review state, and a row moves the playhead and selects its marker", () => {
    const { store, playback } = renderPanel(<MarkersPanel />, {
      document: makeDocument({
        markers: [marker(0, { atMs: 1_000 }), marker(1, { atMs: 4_000, category: "fix", name: "Fix me" })],
      }),
    });
    act(() => store.setPane("markers"));
    fireEvent.click(screen.getByRole("button", { name: "Resolved" }));
    expect(screen.getByText("Nothing here has been resolved yet.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "All" }));
    fireEvent.change(screen.getByLabelText("Kind"), { target: { value: "fix" } });
    const rows = within(screen.getByRole("list", { name: "Marker list" })).getAllByRole("listitem");
    expect(rows).toHaveLength(1);
    fireEvent.click(within(rows[0]).getByRole("button", { name: /Fix me/ }));
    expect(playback.state.playhead).toBe(4_000);
    expect(store.snapshot()).toMatchObject({ selection: { kind: "overlay", id: "marker-1" }, pane: "markers" });
  });

  it("lists a marker stored past the clip's end at the end, and its row goes there", () => {
    const { playback } = renderPanel(<MarkersPanel />, {
      document: makeDocument({ markers: [marker(0, { atMs: 45_000, name: "Late" })] }),
    });
    const [late] = within(screen.getByRole("list", { name: "Marker list" })).getAllByRole("listitem");
    expect(within(late).getByLabelText("Name of the marker at 0:30")).toHaveValue("Late");
    fireEvent.click(within(late).getByRole("button", { name: /Late/ }));
    expect(playback.state.playhead).toBe(30_000);
  });
});
