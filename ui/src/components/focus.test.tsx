import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { Button } from "./ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./ui/dialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "./ui/dropdown-menu";
import { FocusKeeper, SkipToContent, useFocusOnResult, useScreenHeadingFocus } from "./focus";

/**
 * A row whose Install button turns into a result, goes away, or goes busy for a moment and then
 * stays done with a new next step after it, or is free again with nothing new.
 */
function Step({
  becomes,
  busyMs = 20,
}: {
  becomes: "result" | "nothing" | "busy, then a next step" | "busy, then free again";
  busyMs?: number;
}) {
  const [phase, setPhase] = useState<"idle" | "busy" | "done">("idle");
  const press = () => {
    setPhase(becomes.startsWith("busy") ? "busy" : "done");
    if (becomes.startsWith("busy")) setTimeout(() => setPhase("done"), busyMs);
  };
  const install =
    phase === "idle" || (phase === "done" && becomes === "busy, then free again") ? (
      <Button onClick={press}>Install</Button>
    ) : phase === "busy" || becomes === "busy, then a next step" ? (
      <Button disabled>{phase === "busy" ? "Installing…" : "Installed"}</Button>
    ) : becomes === "result" ? (
      <Button>Installed: open it</Button>
    ) : null;
  return (
    <main>
      <h1>Setup</h1>
      <Button>Before</Button>
      {install}
      {phase === "done" && becomes === "busy, then a next step" && <Button>Continue</Button>}
      <Button>Update</Button>
    </main>
  );
}

/** A dialog opened by a button that the dialog's own action takes away. */
function Chooser() {
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState(false);
  return (
    <main>
      <h1>New project</h1>
      {chosen ? <p>talk.mp4</p> : <Button onClick={() => setOpen(true)}>Choose a file</Button>}
      <Button>Start processing</Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogTitle>Choose a file</DialogTitle>
          <DialogDescription>Pick one.</DialogDescription>
          <Button
            onClick={() => {
              setChosen(true);
              setOpen(false);
            }}
          >
            Choose talk.mp4
          </Button>
        </DialogContent>
      </Dialog>
    </main>
  );
}

/** A dialog opened by a key, with no trigger to hand the focus back to, whose body goes first as it closes. */
function KeyDialog() {
  const [open, setOpen] = useState(false);
  return (
    <main>
      <h1>Editor</h1>
      <Button onKeyDown={(event) => event.key === "?" && setOpen(true)}>Render</Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogTitle>Keyboard shortcuts</DialogTitle>
          <DialogDescription>Every key.</DialogDescription>
          {open && <input aria-label="Search by action" autoFocus />}
        </DialogContent>
      </Dialog>
    </main>
  );
}

/** Words that Tab reaches as one stop; the second is being fixed in a field that Enter puts back. */
function Words() {
  const [fixing, setFixing] = useState(true);
  return (
    <main>
      <h1>Transcript</h1>
      <div role="group" aria-label="Words">
        <button tabIndex={0}>soul</button>
        {fixing ? (
          <input aria-label="Fix the word" defaultValue="to" onKeyDown={(event) => event.key === "Enter" && setFixing(false)} />
        ) : (
          <button tabIndex={-1}>two</button>
        )}
        <button tabIndex={-1}>read</button>
      </div>
      <Button>Replace words</Button>
    </main>
  );
}

const withKeeper = (ui: React.ReactNode) =>
  render(
    <>
      {ui}
      <FocusKeeper />
    </>,
  );

describe("the focus keeper", () => {
  it.each([
    ["a button that turns into a result gives the focus to the result", "result", "Installed: open it"],
    ["a button that goes away hands the focus to the next control", "nothing", "Update"],
    ["a button that goes busy hands the focus to the next step its work brings", "busy, then a next step", "Continue"],
    // As on a loaded machine, where the work ends before the keeper has looked.
    ["a button busy only for an instant still hands the focus to the next step", "busy, then a next step", "Continue", 0],
    ["a button that goes busy takes the focus back when it is free again", "busy, then free again", "Install"],
  ] as const)("%s", async (_, becomes, focused, busyMs?: number) => {
    withKeeper(<Step becomes={becomes} busyMs={busyMs} />);
    const install = screen.getByRole("button", { name: "Install" });
    install.focus();
    await act(async () => fireEvent.click(install));
    await waitFor(() => expect(document.activeElement).toHaveTextContent(new RegExp(`^${focused}$`)));
  });

  it("leaves the focus where the user put it when they click away from a control that stays", async () => {
    withKeeper(<Step becomes="result" />);
    const before = screen.getByRole("button", { name: "Before" });
    before.focus();
    act(() => before.blur());
    await new Promise((settled) => setTimeout(settled, 20));
    expect(document.activeElement).toBe(document.body);
  });

  it("gives the focus to what follows a dialog's opener when the dialog took the opener away", async () => {
    withKeeper(<Chooser />);
    const opener = screen.getByRole("button", { name: "Choose a file" });
    opener.focus();
    await act(async () => fireEvent.click(opener));
    const choose = await screen.findByRole("button", { name: "Choose talk.mp4" });
    await act(async () => fireEvent.click(choose));
    await waitFor(() => expect(document.activeElement).toHaveTextContent("Start processing"));
  });
});

function Screens() {
  const [screenName, setScreen] = useState("home");
  useScreenHeadingFocus(screenName);
  return (
    <>
      <SkipToContent />
      <nav>
        <Button onClick={() => setScreen("media")}>Media</Button>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button>New project</Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent>
            <DropdownMenuItem onSelect={() => setScreen("new")}>Clip Generator</DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </nav>
      <main>{screenName === "home" ? <h1>Home</h1> : screenName === "new" ? <h1>New project</h1> : <MediaScreen />}</main>
    </>
  );
}

/** A screen that draws its heading once it has loaded. */
function MediaScreen() {
  const [loaded, setLoaded] = useState(false);
  return loaded ? <h1>Media</h1> : <Button onClick={() => setLoaded(true)}>Load</Button>;
}

describe("a word fixed in place", () => {
  it("hands the focus to the word that replaced its field, though Tab would not stop there", async () => {
    withKeeper(<Words />);
    const field = screen.getByRole("textbox", { name: "Fix the word" });
    field.focus();
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "two" })));
  });
});

describe("a dialog opened by a key", () => {
  it("hands the focus back to where the key was pressed", async () => {
    withKeeper(<KeyDialog />);
    const render = screen.getByRole("button", { name: "Render" });
    render.focus();
    fireEvent.keyDown(render, { key: "?" });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Search by action" })));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await waitFor(() => expect(document.activeElement).toBe(render));
  });
});

describe("a screen change", () => {
  it("leaves the first screen's focus to the page, whose skip link leads to the heading", () => {
    render(<Screens />);
    expect(document.activeElement).toBe(document.body);
    fireEvent.click(screen.getByRole("link", { name: "Skip to content" }));
    expect(document.activeElement).toBe(screen.getByRole("heading", { name: "Home" }));
  });

  it("puts the focus on the new screen's heading once the screen draws it", async () => {
    render(<Screens />);
    const entry = screen.getByRole("button", { name: "Media" });
    entry.focus();
    await act(async () => fireEvent.click(entry));
    expect(document.activeElement).toBe(entry);
    // Loading by keyboard leaves the pointer out of it, so the heading still takes the focus.
    act(() => screen.getByRole("button", { name: "Load" }).click());
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("heading", { name: "Media" })));
  });

  it("keeps the focus on the heading when the menu that led there hands it back to its trigger", async () => {
    render(<Screens />);
    const trigger = screen.getByRole("button", { name: "New project" });
    trigger.focus();
    fireEvent.keyDown(trigger, { key: "Enter" });
    const item = await screen.findByRole("menuitem", { name: "Clip Generator" });
    fireEvent.click(item);
    const heading = await screen.findByRole("heading", { name: "New project" });
    await new Promise((settled) => setTimeout(settled, 50));
    expect(document.activeElement).toBe(heading);
  });
});

/** A run that is watched from the heading, or from the user's own place, and ends with a clip. */
function Run() {
  const [working, setWorking] = useState(true);
  useFocusOnResult(working, () => document.querySelector<HTMLElement>("article"));
  return (
    <main>
      <h1>my first talk</h1>
      <Button>Delete</Button>
      {working ? <p>Processing your clips</p> : <article aria-label="The first clip">Clip</article>}
      <Button onClick={() => setWorking(false)}>Finish</Button>
    </main>
  );
}

describe("work that ends", () => {
  it.each([
    ["watched from the heading puts the focus on its result", "heading", "The first clip"],
    ["leaves the focus where the user went meanwhile", "Delete", "Delete"],
  ])("%s", (_, from, focused) => {
    render(<Run />);
    const finish = screen.getByRole("button", { name: "Finish" });
    const watching = from === "heading" ? screen.getByRole("heading") : screen.getByRole("button", { name: from });
    if (from === "heading") watching.tabIndex = -1;
    watching.focus();
    act(() => finish.click());
    const expected =
      from === "heading" ? screen.getByRole("article", { name: focused }) : screen.getByRole("button", { name: focused });
    expect(document.activeElement).toBe(expected);
  });
});
