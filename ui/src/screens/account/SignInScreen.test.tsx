import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AccountStatus, SignInPrompt } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import { BROWSER_NOT_OPENED, SignInScreen } from "./SignInScreen";

const PROMPT: SignInPrompt = {
  code: "QX-42",
  approval_url: "https://site.test/approve/1",
  interval_seconds: 5,
  expires_at_ms: 0,
};
const SIGNED_IN: AccountStatus = {
  host: "https://site.test",
  account: { name: "Ada", email: "ada@site.test" },
  entitlement: null,
  signed_in: true,
};

// A command whose answer the test gives when it likes.
function held<T>() {
  let settle!: { resolve: (value: T) => void; reject: (reason: unknown) => void };
  const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const click = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));

function setUp(answers: Parameters<typeof installFakeBridge>[0]) {
  const fake = installFakeBridge({
    start_browser_sign_in: () => PROMPT,
    "plugin:opener|open_url": () => null,
    cancel_browser_sign_in: () => null,
    ...answers,
  });
  const onSignedIn = vi.fn();
  render(<SignInScreen onSignedIn={onSignedIn} />);
  return { fake, onSignedIn };
}

describe("the sign-in screen", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("starts one sign-in for a double click and opens the approval page", async () => {
    const start = held<SignInPrompt>();
    const { fake } = setUp({ start_browser_sign_in: () => start.promise, poll_browser_sign_in: () => ({ status: "pending" }) });
    const button = screen.getByRole("button", { name: /Sign in with your browser/ });
    fireEvent.click(button);
    fireEvent.click(button);
    expect(fake.callsOf("start_browser_sign_in")).toHaveLength(1);
    expect(button).toBeDisabled();
    start.resolve(PROMPT);
    await flush();
    expect(fake.callsOf("plugin:opener|open_url")).toEqual([{ url: PROMPT.approval_url }]);
    expect(screen.getByText("Approve in your browser")).toBeInTheDocument();
    expect(screen.getByLabelText("Approval code")).toHaveTextContent("QX-42");
    expect(screen.getByText(/Your browser opened QueskCut/)).toBeInTheDocument();
    expect(screen.queryByText(PROMPT.approval_url)).not.toBeInTheDocument();
  });

  it("polls 5 s after the prompt, then 5 s after each answer", async () => {
    const answers: ReturnType<typeof held<{ status: "pending" }>>[] = [];
    const { fake } = setUp({
      poll_browser_sign_in: () => {
        answers.push(held());
        return answers.at(-1)!.promise;
      },
    });
    await click("Sign in with your browser");
    await wait(4999);
    expect(fake.callsOf("poll_browser_sign_in")).toHaveLength(0);
    await wait(1);
    expect(fake.callsOf("poll_browser_sign_in")).toHaveLength(1);
    // The answer takes 3 s: the next wait runs from its end.
    await wait(3000);
    answers[0].resolve({ status: "pending" });
    await wait(4999);
    expect(fake.callsOf("poll_browser_sign_in")).toHaveLength(1);
    await wait(1);
    expect(fake.callsOf("poll_browser_sign_in")).toHaveLength(2);
  });

  it("returns to the first view with the sentence when a start or a poll fails", async () => {
    let startFails = true;
    const { fake } = setUp({
      start_browser_sign_in: () => {
        if (startFails) throw "Account synchronization is unavailable in Offline Edition.";
        return PROMPT;
      },
      poll_browser_sign_in: () => {
        throw "Denied on the site.";
      },
    });
    await click("Sign in with your browser");
    expect(screen.getByRole("alert")).toHaveTextContent("Account synchronization is unavailable in Offline Edition.");
    expect(screen.getByRole("button", { name: /Sign in with your browser/ })).toBeEnabled();

    startFails = false;
    await click("Sign in with your browser");
    await wait(5000);
    expect(screen.getByText("Sign in to QueskCut")).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("Denied on the site.");
    await wait(20_000);
    expect(fake.callsOf("poll_browser_sign_in")).toHaveLength(1);
  });

  it("shows the address and a hint when the browser cannot be opened, and polls all the same", async () => {
    const { fake, onSignedIn } = setUp({
      "plugin:opener|open_url": () => {
        throw "no browser";
      },
      poll_browser_sign_in: () => ({ status: "signed-in", session: SIGNED_IN }),
    });
    await click("Sign in with your browser");
    expect(screen.getByText(PROMPT.approval_url)).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent(BROWSER_NOT_OPENED);
    expect(screen.getByText(/Open the approval page in your browser/)).toBeInTheDocument();
    await click("Open the page again");
    expect(fake.callsOf("plugin:opener|open_url")).toHaveLength(2);
    await wait(5000);
    expect(onSignedIn).toHaveBeenCalledWith(SIGNED_IN);
    expect(screen.getByText("Sign in to QueskCut")).toBeInTheDocument();
  });

  it.each([
    ["a pending answer", (poll: ReturnType<typeof held<unknown>>) => poll.resolve({ status: "pending" })],
    ["an error", (poll: ReturnType<typeof held<unknown>>) => poll.reject("too late")],
  ])("ignores %s of a poll in flight at a cancel", async (_label, answer) => {
    const poll = held<unknown>();
    const { fake, onSignedIn } = setUp({ poll_browser_sign_in: () => poll.promise });
    await click("Sign in with your browser");
    await wait(5000);
    await click("Cancel");
    expect(fake.callsOf("cancel_browser_sign_in")).toHaveLength(1);
    answer(poll);
    await wait(20_000);
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(fake.callsOf("poll_browser_sign_in")).toHaveLength(1);
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it("completes a signed-in answer that arrives after a cancel", async () => {
    const poll = held<unknown>();
    const { onSignedIn } = setUp({ poll_browser_sign_in: () => poll.promise });
    await click("Sign in with your browser");
    await wait(5000);
    await click("Cancel");
    poll.resolve({ status: "signed-in", session: SIGNED_IN });
    await flush();
    expect(onSignedIn).toHaveBeenCalledWith(SIGNED_IN);
  });
});
