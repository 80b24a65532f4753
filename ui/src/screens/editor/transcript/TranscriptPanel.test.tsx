import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { setMedia } from "@/test/media";
import { makeDocument, phrasesOf } from "../model/document-fixture";
import { VideoEditor } from "../frame/VideoEditor";
import { testPlatform } from "../frame/test-editor";

const WORDS = [
  ["Hello,", "brave", "world"],
  ["hello!", "again"],
  ["Hello", "friends"],
];

function openTranscript() {
  const document = makeDocument();
  document.captions.phrases = phrasesOf(WORDS);
  installFakeBridge({ clip_spec: () => document });
  const platform = testPlatform();
  render(<VideoEditor document={document} platform={platform} />);
  return within(screen.getByRole("region", { name: "Transcript" }));
}

/** Presses one word and, with Shift, another, as a pointer would. */
function select(transcript: ReturnType<typeof openTranscript>, from: string, to = from) {
  press(transcript.getByRole("button", { name: from }));
  if (to !== from) press(transcript.getByRole("button", { name: to }), true);
  return within(transcript.getByRole("toolbar", { name: "What to do with the selected words" }));
}

// jsdom has no PointerEvent: a mouse event of the pointer's type carries the button and keys.
const press = (element: Element, shiftKey = false) => {
  fireEvent(element, new MouseEvent("pointerdown", { bubbles: true, button: 0, shiftKey }));
  fireEvent(window, new MouseEvent("pointerup"));
};

function retype(transcript: ReturnType<typeof openTranscript>, word: string, typed: string, key: string) {
  // A double click presses the word twice first.
  press(transcript.getByRole("button", { name: word }));
  fireEvent.click(transcript.getByRole("button", { name: word }));
  press(transcript.getByRole("button", { name: word }));
  fireEvent.click(transcript.getByRole("button", { name: word }));
  fireEvent.doubleClick(transcript.getByRole("button", { name: word }));
  const field = transcript.getByRole("textbox", { name: "What the word should say" });
  fireEvent.change(field, { target: { value: typed } });
  fireEvent.keyDown(field, { key });
}

const wordTexts = (transcript: ReturnType<typeof openTranscript>) =>
  transcript
    .getAllByRole("button", { name: /./ })
    .flatMap((button) => (button.dataset.targetKind === "word" ? [button.textContent] : []));

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  setMedia("(min-width: 1024px)", true);
});

describe("correcting a word", () => {
  it("offers the same word elsewhere and corrects each inside its own punctuation", () => {
    const transcript = openTranscript();
    retype(transcript, "Hello,", "Hi", "Enter");
    expect(transcript.getByText("“Hello,” is said 2 more times. Correct them to “Hi” too?")).toBeInTheDocument();
    expect(wordTexts(transcript).slice(0, 4)).toEqual(["Hi", "brave", "world", "hello!"]);
    fireEvent.click(transcript.getByRole("button", { name: "Correct all 3" }));
    expect(wordTexts(transcript)).toEqual(["Hi", "brave", "world", "Hi!", "again", "Hi", "friends"]);
    expect(transcript.queryByRole("button", { name: "Correct all 3" })).toBeNull();
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
  });

  it.each([
    ["Escape", "Hi", "Escape"],
    ["an unchanged word", "Hello,", "Enter"],
    ["a blank word", "   ", "Enter"],
  ])("changes nothing for %s", (_, typed, key) => {
    const transcript = openTranscript();
    retype(transcript, "Hello,", typed, key);
    expect(wordTexts(transcript)[0]).toBe("Hello,");
    expect(transcript.queryByRole("status")).toBeNull();
    expect(screen.getByText("Saved")).toBeInTheDocument();
  });
});

it("lights the word a click goes to", () => {
  const transcript = openTranscript();
  const word = transcript.getByRole("button", { name: "again" });
  expect(word).not.toHaveAttribute("aria-current");
  fireEvent.click(word);
  expect(word).toHaveAttribute("aria-current", "true");
});

describe("the words from the keyboard", () => {
  const tabbable = (transcript: ReturnType<typeof openTranscript>) =>
    within(transcript.getByRole("group", { name: "Words" }))
      .getAllByRole("button")
      .filter((word) => word.tabIndex === 0)
      .map((word) => word.textContent);

  it("are one Tab stop that the arrow keys move", () => {
    const transcript = openTranscript();
    expect(tabbable(transcript)).toEqual(["Hello,"]);
    const first = transcript.getByRole("button", { name: "Hello," });
    first.focus();
    fireEvent.keyDown(first, { key: "ArrowDown" });
    expect(transcript.getByRole("button", { name: "hello!" })).toHaveFocus();
    fireEvent.keyDown(transcript.getByRole("button", { name: "hello!" }), { key: "ArrowLeft" });
    const world = transcript.getByRole("button", { name: "world" });
    expect(world).toHaveFocus();
    expect(tabbable(transcript)).toEqual(["world"]);
    fireEvent.keyDown(world, { key: "End" });
    expect(transcript.getByRole("button", { name: "friends" })).toHaveFocus();
    expect(tabbable(transcript)).toEqual(["friends"]);
  });
});

describe("selected words", () => {
  it("acts on the words from the anchor to the focus, across captions", () => {
    const transcript = openTranscript();
    const toolbar = select(transcript, "world", "hello!");
    expect(toolbar.getByText("2 words")).toBeInTheDocument();
    // Two captions: merging is offered instead of joining.
    expect(toolbar.getByRole("button", { name: "Merge into one caption" })).toBeInTheDocument();
    fireEvent.click(toolbar.getByRole("button", { name: "Take out of the captions only" }));
    expect(transcript.getByRole("button", { name: "world" })).toHaveAttribute("title", "0:01 · not in the captions");
    expect(transcript.getByRole("button", { name: "hello!" })).toHaveAttribute("title", "0:01 · not in the captions");
    expect(transcript.getByRole("button", { name: "brave" })).toHaveAttribute("title", "0:00");
  });

  it("grows with Shift and the arrow keys and clears with Escape", () => {
    const transcript = openTranscript();
    select(transcript, "brave");
    fireEvent.keyDown(transcript.getByRole("button", { name: "brave" }), { key: "ArrowRight", shiftKey: true });
    fireEvent.keyDown(transcript.getByRole("button", { name: "world" }), { key: "ArrowRight", shiftKey: true });
    const toolbar = () => transcript.getByRole("toolbar", { name: "What to do with the selected words" });
    expect(within(toolbar()).getByText("3 words")).toBeInTheDocument();
    expect(transcript.getByRole("button", { name: "hello!" })).toHaveFocus();
    fireEvent.keyDown(transcript.getByRole("button", { name: "hello!" }), { key: "Escape" });
    expect(toolbar()).toHaveTextContent("Select words to caption, highlight, mark or cut them.");
  });

  it.each(["Delete", "Backspace"])("%s takes them out of the video, as the toolbar's button does", (key) => {
    const transcript = openTranscript();
    select(transcript, "brave", "world");
    fireEvent.keyDown(transcript.getByRole("button", { name: "world" }), { key });
    expect(screen.getByRole("button", { name: "Undo cutting" })).toBeEnabled();
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
  });

  it.each([
    ["without a selection", () => undefined],
    ["typed into the search box", () => screen.getByRole("searchbox", { name: "Search the transcript" })],
  ])("Backspace cuts nothing %s", (_, into) => {
    const transcript = openTranscript();
    const word = transcript.getByRole("button", { name: "brave" });
    if (into()) select(transcript, "brave");
    fireEvent.keyDown(into() ?? word, { key: "Backspace" });
    expect(screen.getByRole("button", { name: "Undo" })).toBeDisabled();
    expect(screen.getByText("Saved")).toBeInTheDocument();
  });

  it("offers a menu for the whole selection when a word of it is right-clicked", async () => {
    const transcript = openTranscript();
    select(transcript, "Hello,", "world");
    fireEvent.contextMenu(transcript.getByRole("button", { name: "brave" }));
    expect(await screen.findByRole("menuitem", { name: "Remove 3 words from the video" })).toBeInTheDocument();
  });
});

describe("a word's timing", () => {
  it("moves an edge by a frame within its neighbours and resets", () => {
    const transcript = openTranscript();
    const toolbar = select(transcript, "brave");
    expect(toolbar.getByText("“brave”")).toBeInTheDocument();
    // Words sit back to back: the end cannot pass the next word's start.
    expect(toolbar.getByRole("button", { name: "Ends a frame later" })).toBeDisabled();
    expect(toolbar.getByRole("button", { name: "Reset timing" })).toBeDisabled();
    fireEvent.click(toolbar.getByRole("button", { name: "Ends a frame earlier" }));
    fireEvent.click(toolbar.getByRole("button", { name: "Ends a frame earlier" }));
    // 30 frames a second: the word's end at 800 ms moves two frames of 33 ms.
    expect(toolbar.getByText("00:00:00:22")).toBeInTheDocument();
    expect(toolbar.getByRole("button", { name: "Ends a frame later" })).toBeEnabled();
    fireEvent.click(toolbar.getByRole("button", { name: "Reset timing" }));
    expect(toolbar.getByText("00:00:00:24")).toBeInTheDocument();
  });
});

it("replaces a whole word everywhere inside each one's punctuation", async () => {
  vi.useFakeTimers();
  try {
    const transcript = openTranscript();
    fireEvent.change(transcript.getByRole("searchbox", { name: "Search the transcript" }), { target: { value: "hello" } });
    act(() => void vi.advanceTimersByTime(300));
    fireEvent.click(transcript.getByRole("button", { name: "Replace words" }));
    fireEvent.change(transcript.getByRole("textbox", { name: "Replace with" }), { target: { value: "Hi" } });
    fireEvent.click(transcript.getByRole("button", { name: "Replace all (3)" }));
    expect(wordTexts(transcript)).toEqual(["Hi,", "brave", "world", "Hi!", "again", "Hi", "friends"]);
    expect(transcript.getByRole("button", { name: "Replace all (0)" })).toBeDisabled();
  } finally {
    vi.useRealTimers();
  }
});
