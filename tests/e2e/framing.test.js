// Framing a clip tried as a user would, on a clip the real engine made from a spoken
// video: a drag on the stage while framing by hand keeps one position, and a layout
// chosen in the Framing panel hands the framing back to the engine; both are read
// back from the clip as the engine keeps it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { screenshot } from "./support/harness.js";
import { clipDocument, clipProjectForFile, openClip, saveState } from "./support/clip-project.js";

const run = await clipProjectForFile();

const saved = (page) => saveState(page, "Saved");

test("a drag while framing by hand keeps one position, and a layout chosen in the panel hands the framing back", async () => {
  const { page, context, rank } = await openClip(run);
  try {
    const clipSpec = () => clipDocument(page, run, rank);
    const before = await clipSpec();
    assert.equal(before.frame.manual, null, "the engine frames a new clip");

    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Framing", exact: true }).click();
    const panel = page.getByRole("region", { name: "Tool panel" });
    await panel.getByText("The engine is framing this clip").waitFor();
    await screenshot(page, "framing-1-panel-open");

    await panel.getByRole("button", { name: "Frame by hand" }).click();
    const layer = page.locator('[data-slot="hand-framing"]');
    await layer.getByText("Drag to move the picture. Each drag keeps the framing at the playhead. Esc when done.").waitFor();
    await screenshot(page, "framing-2-by-hand");

    const box = await layer.boundingBox();
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 8; step += 1) await page.mouse.move(x + step * 6, y + step * 3);
    await page.mouse.up();
    await page.keyboard.press("Escape");
    await layer.waitFor({ state: "detached" });

    await panel.getByText("1 position", { exact: true }).waitFor();
    const positions = panel.getByRole("list", { name: "Framing positions" });
    assert.equal(await positions.getByRole("listitem").count(), 1);
    await saved(page);
    await screenshot(page, "framing-3-one-position-saved");

    const { frame } = await clipSpec();
    assert.ok(frame.manual, "the clip is framed by hand");
    assert.equal(frame.manual.keyframes.length, 1);
    const [position] = frame.manual.keyframes;
    assert.ok(position.sourceMs >= before.source.spanStartMs && position.sourceMs <= before.source.spanEndMs);
    for (const value of [position.x, position.y]) assert.ok(value >= 0 && value <= 1, `${value} lies in the recording`);

    const letterbox = panel.getByRole("button", { name: "Whole frame, bars" });
    await letterbox.click();
    await panel.getByText(/Watch it, then decide\.$/).waitFor({ timeout: 60_000 });
    await saved(page);
    await panel.getByText("The engine is framing this clip").waitFor();
    assert.equal(await letterbox.getAttribute("aria-pressed"), "true");
    await screenshot(page, "framing-4-layout-chosen");

    const after = (await clipSpec()).frame;
    assert.equal(after.layout, "letterbox");
    assert.equal(after.manual, null, "choosing a layout hands the framing back to the engine");

    // The engine plans a chosen layout again on the one person the run saw: a pane each
    // falls back to following the speaker, screen share gives the speaker a row of their own.
    await panel.getByRole("button", { name: "A pane each" }).click();
    await panel.getByText("Framed again. Watch it, then decide.").waitFor({ timeout: 60_000 });
    await panel.getByRole("button", { name: "Keep it" }).click();
    await panel.getByText("Panes needs 2 people on screen, so this clip uses Speaker.").waitFor();
    await saved(page);
    await screenshot(page, "framing-5-pane-each-fell-back");
    const fellBack = (await clipSpec()).frame;
    assert.equal(fellBack.layout, "active_speaker");
    assert.deepEqual(fellBack.fallback, { asked: "split_screen", reason: "fewer_than_two_people" });

    await panel.getByRole("button", { name: "Screen share" }).click();
    await panel.getByText("Framed again. Watch it, then decide.").waitFor({ timeout: 60_000 });
    await saved(page);
    await screenshot(page, "framing-6-screen-share");
    const shared = (await clipSpec()).frame;
    assert.equal(shared.layout, "screenshare");
    assert.deepEqual(
      shared.panes.map((pane) => pane.cell.height),
      [0.5, 0.5],
      "the screen above and the speaker below",
    );
  } finally {
    await context.close();
  }
});
