import { ScissorsIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { cancelBrowserSignIn, pollBrowserSignIn, startBrowserSignIn } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { openUrl } from "@/lib/bridge/shell-facilities";
import type { AccountStatus, SignInPrompt } from "@/lib/bridge/types";

export const BROWSER_NOT_OPENED = "The browser could not be opened. Use Open the page again, or copy the address into one.";

/** Leads the user through the browser sign-in: a code to compare, polls at the approval's interval. */
export function SignInScreen({ onSignedIn }: { onSignedIn: (status: AccountStatus) => void }) {
  const [prompt, setPrompt] = useState<SignInPrompt | null>(null);
  const [opened, setOpened] = useState(false);
  const [starting, setStarting] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const startGuard = useRef(false);
  const signedIn = useRef(onSignedIn);
  useEffect(() => {
    signedIn.current = onSignedIn;
  }, [onSignedIn]);

  // Each wait runs from the end of the previous poll, so polls never overlap.
  useEffect(() => {
    if (!prompt) return;
    let active = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      timer = setTimeout(poll, prompt.interval_seconds * 1000);
    };
    const poll = async () => {
      try {
        const progress = await pollBrowserSignIn();
        if (progress.status === "signed-in") {
          // The session is stored by now, so a sign-in completes even after a cancel.
          setPrompt(null);
          signedIn.current(progress.session);
          return;
        }
        if (active) schedule();
      } catch (failure) {
        if (!active) return;
        setPrompt(null);
        setMessage(errorText(failure));
      }
    };
    schedule();
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, [prompt]);

  const openPage = async (url: string) => {
    try {
      await openUrl(url);
      setOpened(true);
    } catch {
      setOpened(false);
      setMessage(BROWSER_NOT_OPENED);
    }
  };

  const start = async () => {
    if (startGuard.current) return;
    startGuard.current = true;
    setStarting(true);
    setOpened(false);
    setMessage(null);
    try {
      const next = await startBrowserSignIn();
      await openPage(next.approval_url);
      setPrompt(next);
    } catch (failure) {
      setMessage(errorText(failure));
    } finally {
      startGuard.current = false;
      setStarting(false);
    }
  };

  const openAgain = () => {
    if (!prompt) return;
    setMessage(null);
    void openPage(prompt.approval_url);
  };

  const cancel = () => {
    setPrompt(null);
    setOpened(false);
    setMessage(null);
    void cancelBrowserSignIn().catch(() => undefined);
  };

  const description = !prompt
    ? "Your clips are cut on this machine. The account is what says they are yours."
    : opened
      ? "Your browser opened QueskCut. Check the page shows this code, then approve this machine there."
      : "Open the approval page in your browser, check it shows this code, then approve this machine there.";

  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-8 bg-background p-6">
      <div className="flex flex-col items-center gap-2 rounded-2xl bg-neutral-900 px-10 py-6 text-white">
        <ScissorsIcon aria-hidden="true" className="size-8" />
        <p className="text-4xl font-semibold">QueskCut</p>
        <p className="text-xs uppercase tracking-[0.3em] text-white/70">Long recordings, short clips</p>
      </div>
      <section className="w-full max-w-sm rounded-xl border bg-card p-6 shadow-sm" aria-labelledby="sign-in-title">
        <h1 id="sign-in-title" className="text-lg font-semibold">
          {prompt ? "Approve in your browser" : "Sign in to QueskCut"}
        </h1>
        <p className="mt-1 text-sm text-muted-foreground">{description}</p>
        <div className="mt-5 flex flex-col gap-3">
          {!prompt ? (
            <>
              <p className="text-sm">
                Approve this machine on the site, wherever you are signed in. Works with Google, passkeys and two-factor sign-in.
              </p>
              {message && <ErrorText className="text-sm">{message}</ErrorText>}
              <Button className="w-full" onClick={start} disabled={starting}>
                {starting && <Spinner />}
                Sign in with your browser
              </Button>
            </>
          ) : (
            <>
              <p
                aria-label="Approval code"
                className="rounded-lg border px-4 py-3 text-center font-mono text-3xl font-semibold tracking-[0.25em]"
              >
                {prompt.code}
              </p>
              {!opened && <p className="select-all break-all text-center text-xs">{prompt.approval_url}</p>}
              <p role="status" className="flex items-center justify-center gap-2 text-sm text-muted-foreground">
                <Spinner />
                Waiting for approval…
              </p>
              {message && <ErrorText className="text-sm">{message}</ErrorText>}
              <Button variant="outline" className="w-full" onClick={openAgain}>
                Open the page again
              </Button>
              <Button variant="ghost" size="sm" className="w-full" onClick={cancel}>
                Cancel
              </Button>
            </>
          )}
        </div>
      </section>
    </div>
  );
}
