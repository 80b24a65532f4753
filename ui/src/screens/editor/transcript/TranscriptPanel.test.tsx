import { IDBFactory } from "fake-indexeddb";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { setMedia } from "@/test/media";
import { makeDocument, phrasesOf } from "../model/document-fixture";
import { VideoEditor } from "../frame/VideoEditor";
import { testPlatform } from "../panels/test-editor";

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

function retype(transcript: ReturnType<typeof openTranscript>, word: string, typed: string, key: string) {
  fireEvent.doubleClick(transcript.getByRole("button", { name: word }));
  const field = transcript.getByRole("textbox", { name: "What the word should say" });
  fireEvent.change(field, { target: { value: typed } });
  fireEvent.keyDown(field, { key });
}

const wordTexts = (transcript: ReturnType<typeof openTranscript>) =>
  transcript.getAllByRole("button", { name: /./ }).flatMap((button) => (button.title ? [button.textContent] : []));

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
