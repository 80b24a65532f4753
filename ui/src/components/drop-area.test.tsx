import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { BROWSER_DROP_TEXT, DropArea } from "./drop-area";

const VIDEOS = { multiple: true, filters: [{ name: "Video", extensions: ["mp4"] }] };
const IN_WINDOW = { window: true, page_chooses: false, page_asks: false };
const IN_BROWSER = { window: false, page_chooses: true, page_asks: true };
const REFUSED = "notes.txt is not one of the kinds asked for here (Video: .mp4).";

async function setUp(facilities: typeof IN_WINDOW, dropped: () => unknown) {
  const fake = installFakeBridge({ "plugin:app|facilities": () => facilities, "plugin:window|dropped": dropped });
  const onDropped = vi.fn();
  const onChoose = vi.fn();
  render(
    <DropArea label="Drop a video here" options={VIDEOS} onDropped={onDropped} onChoose={onChoose}>
      <p>Choose a video</p>
    </DropArea>,
  );
  // The area learns where it is shown before anything is dragged onto it.
  await act(async () => undefined);
  return { fake, onDropped, onChoose, area: screen.getByRole("group", { name: "Drop a video here" }) };
}

/** Drags what carries `types` over `area` and drops it; true when the page took the drop from the browser. */
async function drop(area: HTMLElement, types: string[]) {
  const dataTransfer = { types, files: [], dropEffect: "none" };
  const refusedOver = fireEvent.dragOver(area, { dataTransfer });
  let left = true;
  await act(async () => {
    left = fireEvent.drop(area, { dataTransfer });
  });
  expect(left).toBe(refusedOver);
  return !left;
}

describe("a drop area", () => {
  const talk = () => ["/home/u/talk.mp4"];
  const refuse = () => {
    throw REFUSED;
  };
  it.each([
    // What WebKit hands on for a file manager's drag: the files' addresses.
    ["a file manager's drag in the window", IN_WINDOW, ["text/uri-list"], talk, [[talk()]], null],
    ["dragged files in the window", IN_WINDOW, ["Files"], talk, [[talk()]], null],
    ["a file the chooser would refuse, in the window", IN_WINDOW, ["text/uri-list"], refuse, [], REFUSED],
    ["dragged files in a browser", IN_BROWSER, ["Files"], talk, [], BROWSER_DROP_TEXT],
  ] as const)("takes %s as a chooser's answer is taken", async (_case, facilities, types, dropped, taken, said) => {
    const { fake, onDropped, area } = await setUp(facilities, dropped);
    expect(await drop(area, [...types])).toBe(true);
    if (said) await screen.findByText(said);
    else await waitFor(() => expect(onDropped).toHaveBeenCalled());
    expect(onDropped.mock.calls).toEqual(taken);
    expect(fake.callsOf("plugin:window|dropped")).toEqual(facilities.window ? [{ options: VIDEOS }] : []);
  });

  it.each([
    ["text in the window", IN_WINDOW, ["text/plain"]],
    ["a web address in a browser", IN_BROWSER, ["text/uri-list"]],
  ] as const)("leaves %s to the browser", async (_case, facilities, types) => {
    const { fake, onDropped, area } = await setUp(facilities, talk);
    expect(await drop(area, [...types])).toBe(false);
    expect(onDropped).not.toHaveBeenCalled();
    expect(fake.callsOf("plugin:window|dropped")).toEqual([]);
    expect(screen.queryByText(BROWSER_DROP_TEXT)).toBeNull();
  });

  it("offers the chooser in a browser", async () => {
    const { onChoose, area } = await setUp(IN_BROWSER, talk);
    await drop(area, ["Files"]);
    fireEvent.click(await screen.findByRole("button", { name: "Open the chooser" }));
    expect(onChoose).toHaveBeenCalledTimes(1);
    expect(screen.queryByText(BROWSER_DROP_TEXT)).toBeNull();
  });
});
