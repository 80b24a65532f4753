import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectMedia } from "@/lib/bridge/contract.gen";
import type { ClipDocument } from "../../model/document";
import { makeDocument, mediaEntry } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { ARRIVING_POLL_MS } from "./media-rules";
import { MediaPanel } from "./MediaPanel";

const record = (path: string, kind: string): ProjectMedia => ({
  id: `id-${path}`,
  kind,
  name: path.split("/").pop()!,
  path,
  peaks: [],
  beats_ms: [],
});

/** The panel over a 30 s clip whose project holds `media`; picking answers `picked` and adds it. */
function openPanel({ picked = null as string | null, document = makeDocument(), answers = {} } = {}) {
  const media: ProjectMedia[] = [];
  const opened = renderPanel(<MediaPanel />, {
    document,
    answers: {
      list_project_media: () => [...media],
      "plugin:dialog|open": () => picked,
      import_media_file: ({ path }) => {
        const added = record(String(path), String(path).endsWith(".png") ? "image" : "video");
        media.push(added);
        return added;
      },
      ...answers,
    },
  });
  // The fake bridge's own record of what was asked.
  const invoke = vi.mocked(window.__QUESK__!.invoke);
  const asked = (command: string) => invoke.mock.calls.filter(([name]) => name === command).map(([, args]) => args);
  return { ...opened, media, asked };
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the Media panel", () => {
  it("adds a picture from the file dialog and lays it over the clip's very end for 500 ms", async () => {
    const { store, playback } = openPanel({ picked: "/home/me/logo.png" });
    await screen.findByText(/Nothing added yet\./);
    fireEvent.click(screen.getByRole("button", { name: "Image" }));
    const row = await screen.findByRole("listitem", { name: "logo.png" });
    act(() => playback.seek(30_000));
    act(() => store.setPane("media"));
    fireEvent.click(within(row).getByRole("button", { name: "Lay over" }));
    const [laid] = store.snapshot().view.overlays;
    expect(laid).toMatchObject({
      kind: "image",
      path: "/home/me/logo.png",
      corner: "top_right",
      range: { start: 29_500, end: 30_000 },
    });
    expect(store.snapshot()).toMatchObject({
      selection: { kind: "overlay", id: laid.id },
      pane: "media",
      undoing: "laying it over the clip",
    });
  });

  it("places a video as a new piece at the end of the timeline", async () => {
    const { store } = openPanel({ picked: "/home/me/city.mp4" });
    fireEvent.click(screen.getByRole("button", { name: "Video" }));
    fireEvent.click(within(await screen.findByRole("listitem", { name: "city.mp4" })).getByRole("button", { name: "Place" }));
    const pieces = store.snapshot().view.sequence;
    expect(pieces.map((piece) => [piece.media, piece.timelineStartMs, piece.timelineEndMs])).toEqual([
      [null, 0, 30_000],
      [0, 30_000, 34_000],
    ]);
    expect(store.snapshot().undoing).toBe("adding a clip");
  });

  it("refuses a link that cannot be reached with its sentence and keeps what was typed", async () => {
    openPanel({ answers: { inspect_link: () => Promise.reject("Connection refused") } });
    const field = screen.getByRole("textbox", { name: "Link" });
    fireEvent.change(field, { target: { value: "http://127.0.0.1:9/talk" } });
    fireEvent.click(screen.getByRole("button", { name: "Fetch" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Couldn't check this link right now.");
    expect(field).toHaveValue("http://127.0.0.1:9/talk");
  });

  it("lists a link as fetching and reads the list every 3 s until it has arrived", async () => {
    let arrive = () => {};
    const { media, asked } = openPanel({
      answers: {
        inspect_link: () => ({
          title: "A talk",
          duration_ms: 5000,
          source: "Direct link",
          url: "https://v.test/a",
          categories: [],
          tags: [],
          chapters: [],
        }),
        import_media_url: () =>
          new Promise((resolve) => {
            arrive = () => {
              media.push(record("/media/A talk.mp4", "video"));
              resolve(media[0]);
            };
          }),
      },
    });
    const listings = () => asked("list_project_media").length;
    await waitFor(() => expect(listings()).toBe(1));
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    fireEvent.change(screen.getByRole("textbox", { name: "Link" }), { target: { value: "https://v.test/a" } });
    fireEvent.click(screen.getByRole("button", { name: "Fetch" }));
    expect(await screen.findByText("Fetching…")).toBeInTheDocument();
    // The poll starts in an effect after the row shows, later on a busy machine.
    await vi.waitFor(() => expect(vi.getTimerCount()).toBe(1));
    await act(async () => vi.advanceTimersByTime(ARRIVING_POLL_MS * 2));
    await waitFor(() => expect(listings()).toBe(3));
    await act(async () => arrive());
    const row = await screen.findByRole("listitem", { name: "A talk.mp4" });
    expect(within(row).getByRole("button", { name: "Lay over" })).toBeEnabled();
    const settled = listings();
    await act(async () => vi.advanceTimersByTime(ARRIVING_POLL_MS * 2));
    expect(listings()).toBe(settled);
  });

  it("shows each medium's frame from the sheet its preparation made, and its kind's icon without one", async () => {
    const gone = { ...mediaEntry("/old/gone.mp4", 0), state: "missing" as const, failure: "Gone." };
    const listed = [
      {
        ...record("/home/me/city.mp4", "video"),
        thumbnails_path: "/prepared/city.jpg",
        thumbnail_columns: 10,
        thumbnail_rows: 1,
      },
      record("/home/me/plain.mp4", "video"),
    ];
    openPanel({ document: makeDocument({ media: [gone] }), answers: { list_project_media: () => listed } });
    const picture = async (name: string) => (await screen.findByRole("listitem", { name })).querySelector("img");
    expect(decodeURIComponent((await picture("city.mp4"))?.getAttribute("src") ?? "")).toMatch(/\/prepared\/city\.jpg$/);
    expect(await picture("plain.mp4")).toBeNull();
    expect(await picture("gone.mp4")).toBeNull();
  });

  it("relinks a file the clip has lost to the one picked, as one change of the clip's files", async () => {
    const gone = {
      ...mediaEntry("/old/city.mp4", 0),
      state: "missing" as const,
      failure: "This file is not where the project last saw it.",
    };
    const { store, asked } = openPanel({
      picked: "/home/me/city.mp4",
      document: makeDocument({ media: [gone] }),
      answers: { edit_clip: () => ({ duration_ms: 30_000, removed_ms: 0, caption_phrases: 2, needs_render: true }) },
    });
    const row = screen.getByRole("listitem", { name: "city.mp4" });
    expect(within(row).getByText("This file is not where the project last saw it.")).toBeInTheDocument();
    expect(within(row).queryByRole("button", { name: "Place" })).toBeNull();
    fireEvent.click(within(row).getByRole("button", { name: "Relink" }));
    await waitFor(() => expect(store.snapshot().undoing).toBe("adding a file"));
    await act(() => store.send());
    const [{ change }] = asked("edit_clip") as { change: object }[];
    expect(change).toMatchObject({ media: ["/home/me/city.mp4"] });
    expect(change).not.toHaveProperty("sequence");
  });

  it("shows the relinked file in place of the missing one at once, and the clip's own entry once it has taken the change", async () => {
    const gone = {
      ...mediaEntry("/old/gone.mp4", 0),
      state: "missing" as const,
      failure: "This file is not where the project last saw it.",
    };
    const before = makeDocument({ media: [gone] });
    // The engine has not taken the change until `relinked` is set.
    let relinked: ClipDocument | null = null;
    let sentAt = 0;
    const { store } = openPanel({
      picked: "/home/me/found.mp4",
      document: before,
      answers: {
        edit_clip: (args: Record<string, unknown>) => {
          sentAt = (args.change as { edited_at_ms: number }).edited_at_ms;
          return { duration_ms: 30_000, removed_ms: 0, caption_phrases: 2, needs_render: false };
        },
        clip_spec: () => relinked ?? before,
      },
    });
    fireEvent.click(within(screen.getByRole("listitem", { name: "gone.mp4" })).getByRole("button", { name: "Relink" }));
    const found = await screen.findByRole("listitem", { name: "found.mp4" });
    await waitFor(() => expect(sentAt).toBeGreaterThan(0));
    expect(within(found).getByText("Preparing…")).toBeInTheDocument();
    expect(screen.queryByRole("listitem", { name: "gone.mp4" })).toBeNull();

    relinked = makeDocument({ media: [mediaEntry("/home/me/found.mp4", 0)], editedAtMs: sentAt });
    // The next read finds the change taken, as the store's own poll would.
    await act(() => store.refresh());
    await waitFor(() =>
      expect(within(screen.getByRole("listitem", { name: "found.mp4" })).getByRole("button", { name: "Place" })).toBeEnabled(),
    );
    expect(screen.queryByRole("listitem", { name: "gone.mp4" })).toBeNull();
  });

  it("adds a library entry to the project, hides it from the browser and holds the panel's buttons meanwhile", async () => {
    const library = [
      { id: "a1", kind: "video", name: "Beach.mp4", durationMs: 65_000, width: 1280, height: 720, sizeBytes: 2048 },
      { id: "a2", kind: "image", name: "Logo.png", durationMs: null, width: 512, height: 512, sizeBytes: 100 },
    ];
    let imported = () => {};
    openPanel({
      answers: {
        list_account_media: ({ query }: Record<string, unknown>) => ({
          assets: library.filter((entry) => entry.name.toLowerCase().includes(String(query ?? "").toLowerCase())),
          next_cursor: null,
        }),
        import_account_media: () =>
          new Promise((resolve) => {
            imported = () => resolve(record("/project/media/Beach.mp4", "video"));
          }),
      },
    });
    fireEvent.click(screen.getByRole("button", { name: "From your library" }));
    const list = await screen.findByRole("list", { name: "Your library" });
    const beach = within(list).getByRole("listitem", { name: "Beach.mp4" });
    expect(beach).toHaveTextContent("1m 5s · 1280×720 · 2.0 KB");
    fireEvent.click(within(beach).getByRole("button", { name: "Add" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Video" })).toBeDisabled());
    expect(within(within(list).getByRole("listitem", { name: "Logo.png" })).getByRole("button", { name: "Add" })).toBeDisabled();
    await act(async () => imported());
    const added = await screen.findByRole("listitem", { name: "Beach.mp4" });
    expect(within(added).getByRole("button", { name: "Place" })).toBeEnabled();
    expect(within(screen.getByRole("list", { name: "Your library" })).queryByRole("listitem", { name: "Beach.mp4" })).toBeNull();

    fireEvent.change(screen.getByLabelText("Search your library"), { target: { value: "nothing like it" } });
    expect(await screen.findByText("Nothing in your library matches that.")).toBeInTheDocument();
  });

  it("says so when the library has nothing to add", async () => {
    openPanel({ answers: { list_account_media: () => ({ assets: [], next_cursor: null }) } });
    fireEvent.click(screen.getByRole("button", { name: "From your library" }));
    expect(screen.getByText("Reading your library…")).toBeInTheDocument();
    expect(
      await screen.findByText("Your library has nothing to add yet. Anything uploaded on the Media screen turns up here."),
    ).toBeInTheDocument();
  });
});
