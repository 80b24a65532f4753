// The boxes of a layout with panes tried as a user would, on a clip the real engine made
// from a spoken video of two people, which it gives a pane each: the first box is dragged on the
// recording while framing by hand, and the first pane is cropped to another shape; the
// cut keeps both as boxes of its own, read back from the clip as the program keeps it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { screenshot } from "./support/harness.js";
import { changeSaved, clipDocument as documentOf, clipProjectForFile, openClip } from "./support/clip-project.js";
import { twoPeopleCopy } from "./support/media.js";

// The engine gives a pane each only to people it sees side by side.
const run = await clipProjectForFile({ recordingOf: twoPeopleCopy });

test("a box of a pane each moves by dragging, and a pane cropped to another shape is kept", async () => {
  const { page, context, rank } = await openClip(run, "two people talking");
  try {
    const clipDocument = () => documentOf(page, run, rank);

    assert.equal((await clipDocument()).frame.layout, "split_screen", "the engine draws a pane each");

    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Framing", exact: true }).click();
    await page.getByRole("region", { name: "Tool panel" }).getByRole("button", { name: "Frame by hand" }).click();
    const placing = page.getByRole("region", {
      name: "Boxes on the recording",
    });
    await placing.getByText("Drag a box to move it, or a corner to resize it. Esc when done.").waitFor();
    await screenshot(page, "boxes-1-placing");

    const first = placing.getByRole("group", { name: "Box 1" });
    const from = await first.boundingBox();
    const recording = await placing.getByRole("group", { name: "The recording at the playhead" }).boundingBox();
    // Where box 1's centre stands on the recording, and where 30 px to the right puts it.
    const wanted = (from.x + from.width / 2 + 30 - recording.x) / recording.width;
    const [x, y] = [from.x + from.width / 2, from.y + from.height / 2];
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 6; step += 1) await page.mouse.move(x + step * 5, y);
    await page.mouse.up();
    await changeSaved(page);
    await screenshot(page, "boxes-2-box-moved");
    await page.keyboard.press("Escape");
    await placing.waitFor({ state: "detached" });

    const boxes = (await clipDocument()).sequence[0].framing.boxes;
    assert.equal(boxes.length, (await clipDocument()).frame.panes.length || 1, "the cut keeps a box for each pane");
    assert.ok(Math.abs(boxes[0].x - wanted) < 0.01, `box 1 is centred at ${boxes[0].x}, near ${wanted}`);

    await page.keyboard.press("Control+Shift+P");
    await page.getByRole("combobox", { name: "Search commands" }).fill("Crop pane 1");
    await page.getByRole("listbox", { name: "Commands" }).getByText("Crop pane 1", { exact: true }).first().waitFor();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Crop pane 1" });
    await dialog.getByText("The frame as it will look, with this pane").waitFor();
    await dialog.getByRole("combobox", { name: "Shape" }).selectOption({ label: "1:1" });
    await screenshot(page, "boxes-3-crop-pane");
    await dialog.getByRole("button", { name: "Apply" }).click();
    await dialog.waitFor({ state: "detached" });
    await changeSaved(page);
    await screenshot(page, "boxes-4-pane-cropped");

    const [cropped] = (await clipDocument()).sequence[0].framing.boxes;
    assert.equal(cropped.shape, 1, "pane 1 keeps a square part of the recording");
  } finally {
    await context.close();
  }
});
