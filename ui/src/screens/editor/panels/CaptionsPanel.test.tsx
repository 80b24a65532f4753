import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument, phrasesOf } from "../model/document-fixture";
import { CaptionsPanel } from "./CaptionsPanel";
import { renderPanel } from "../frame/test-editor";

type Answers = NonNullable<Parameters<typeof renderPanel>[1]>["answers"];

function openPanel(style: string, answers: Answers = {}) {
  const document = makeDocument();
  document.captions.style = style;
  const saved: { suggestedName: unknown; contents: unknown }[] = [];
  const editor = renderPanel(<CaptionsPanel />, {
    document,
    answers: {
      clip_spec: () => document,
      save_subtitles: ({ suggestedName, contents }) => {
        saved.push({ suggestedName, contents });
        return true;
      },
      list_vocabulary: () => [],
      ...answers,
    },
  });
  return { ...editor, saved };
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the effect rows", () => {
  it.each([
    // An outline the style draws is turned off with "none"; on again, the style's own.
    ["karaoke", "Outline", [{ outlineColor: "none" }, { outlineColor: null }]],
    // Spotlight has no outline of its own: switched on, it takes the colour shown.
    ["spotlight", "Outline", [{ outlineColor: "#000000" }, { outlineColor: "none" }]],
  ])("on %s, %s switched twice", (style, label, looks) => {
    const { store } = openPanel(style);
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Effects" }));
    const wasOn = screen.getByRole("switch", { name: label }).getAttribute("aria-checked") === "true";
    for (const look of looks) {
      fireEvent.click(screen.getByRole("switch", { name: label }));
      expect(store.view().captions.look).toMatchObject(look);
    }
    expect(screen.getByRole("switch", { name: label })).toHaveAttribute("aria-checked", String(wasOn));
  });
});

it("locking the captions holds the editing controls and says why", () => {
  const { store } = openPanel("karaoke");
  act(() => store.toggleLock("captions"));
  expect(screen.getByRole("status")).toHaveTextContent("The Captions track is locked.");
  expect(screen.getByRole("button", { name: "Karaoke" })).toBeDisabled();
  expect(screen.getByRole("button", { name: "Pick them for me" })).toBeDisabled();
});

it("saves the captions as an SRT file named by the clip", async () => {
  const { saved } = openPanel("karaoke");
  fireEvent.click(screen.getByRole("button", { name: "Save subtitles" }));
  expect(await screen.findByText("Saved “A title.srt”.")).toBeInTheDocument();
  expect(saved).toEqual([
    {
      suggestedName: "A title.srt",
      contents: "1\n00:00:00,000 --> 00:00:01,200\nHello brave world\n\n2\n00:00:01,200 --> 00:00:02,000\nagain friends\n",
    },
  ]);
});

it("makes moving one look control over and over one undo step", () => {
  // The clock stands still, so the moves fall within the store's joining window however slow the machine.
  vi.useFakeTimers({ toFake: ["Date"] });
  try {
    const { store } = openPanel("karaoke");
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Font" }));
    for (const value of ["120", "140"]) fireEvent.change(screen.getByRole("slider", { name: /Size/ }), { target: { value } });
    fireEvent.change(screen.getByRole("slider", { name: /Spacing/ }), { target: { value: "0.05" } });
    expect(store.view().captions.look).toMatchObject({ scale: 1.4, tracking: 0.05 });
    act(() => store.undo());
    act(() => store.undo());
    expect(store.view().captions.look).toMatchObject({ scale: null, tracking: null });
  } finally {
    vi.useRealTimers();
  }
});

describe("the word being said", () => {
  it("follows the playhead, and colours or corrects that word", () => {
    const { store, playback } = openPanel("karaoke");
    // After the last word.
    act(() => playback.seek(5000));
    expect(screen.getByText(/Play, or click a word in the transcript/)).toBeInTheDocument();
    act(() => playback.seek(500));
    expect(screen.getByText("“brave”")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Colour it #ff453a" }));
    expect(store.view().captions.phrases[0].words[1].color).toBe("#ff453a");
    const field = screen.getByRole("textbox", { name: "What the word should say" });
    fireEvent.change(field, { target: { value: " bold " } });
    fireEvent.click(screen.getByRole("button", { name: "Correct" }));
    expect(store.view().captions.phrases[0].words[1].text).toBe("bold");
    act(() => playback.seek(1300));
    expect(screen.getByRole("textbox", { name: "What the word should say" })).toHaveValue("again");
  });
});

it("puts the vocabulary's corrections right in this clip and forgets one", async () => {
  let entries = [{ id: "v1", heard: "brave", meant: "Bold!" }];
  const { store } = openPanel("karaoke", {
    list_vocabulary: () => entries,
    forget_correction: ({ id }) => {
      entries = entries.filter((entry) => entry.id !== id);
      return null;
    },
  });
  fireEvent.click(await screen.findByRole("button", { name: "Put right 1 word in this clip" }));
  expect(store.view().captions.phrases[0].words[1].text).toBe("Bold");
  fireEvent.click(screen.getByRole("button", { name: "Forget the correction to Bold!" }));
  expect(await screen.findByText(/choose “Remember it”/)).toBeInTheDocument();
});

it("says why the subtitles could not be saved", async () => {
  openPanel("karaoke", {
    save_subtitles: () => {
      throw new Error("Only subtitle files can be saved from here.");
    },
  });
  fireEvent.click(screen.getByRole("button", { name: "Save subtitles" }));
  expect(await screen.findByText("Only subtitle files can be saved from here.")).toBeInTheDocument();
});

describe("asking for key words", () => {
  /** The panel with a host that syncs with an account, whose service answers `picks` after `meanwhile` ran. */
  function openAsking(picks: unknown, meanwhile: (store: ReturnType<typeof renderPanel>["store"]) => void = () => {}) {
    const document = makeDocument();
    const editor = renderPanel(<CaptionsPanel />, {
      document,
      accountSync: true,
      answers: {
        clip_spec: () => document,
        list_vocabulary: () => [],
        clip_key_words: () => {
          meanwhile(editor.store);
          return { picks };
        },
      },
    });
    return editor;
  }

  it("is offered only by a host that syncs with an account", () => {
    openPanel("karaoke");
    expect(screen.queryByRole("button", { name: "Ask for them" })).toBeNull();
  });

  it.each([
    [
      "lights up the words picked, dropping what the clip does not have",
      [
        { phrase: 0, word: 2 },
        { phrase: 1, word: 99 },
        { phrase: "1", word: 0 },
      ],
      "Lit up 1 word.",
    ],
    ["says when nothing stood out", [], "Nothing stood out."],
  ])("%s", async (_case, picks, status) => {
    const { store } = openAsking(picks);
    fireEvent.click(screen.getByRole("button", { name: "Ask for them" }));
    expect(await screen.findByText(status)).toBeInTheDocument();
    const coloured = store.view().captions.phrases.flatMap((phrase) => phrase.words.filter((word) => word.color !== null));
    expect(coloured.map((word) => word.text)).toEqual(picks.length > 0 ? ["world"] : []);
  });

  it("uses nothing when the captions were regrouped while it asked", async () => {
    const { store } = openAsking([{ phrase: 0, word: 0 }], (asked) => {
      const { captions, revision } = asked.view();
      const phrases = phrasesOf([["Hello"], ["brave", "world"], ["again", "friends"]]);
      asked.received({ ...asked.view(), revision: revision + 1, captions: { ...captions, phrases } });
    });
    fireEvent.click(screen.getByRole("button", { name: "Ask for them" }));
    expect(await screen.findByText("The captions were regrouped while the answer came. Ask again.")).toBeInTheDocument();
    expect(
      store
        .view()
        .captions.phrases.flatMap((phrase) => phrase.words)
        .every((word) => word.color === null),
    ).toBe(true);
  });
});
