// Following a subject tried as a user would, on a clip the real engine made
// from a video with a moving face: P pins the moment, a box is drawn around the
// face, the real tracker follows it, and the clip keeps what it follows.
import assert from "node:assert/strict";
import { test } from "node:test";
import { invoke, screenshot } from "./support/harness.js";
import { clipDocument, clipProjectForFile, openClip, saveState } from "./support/clip-project.js";

const run = await clipProjectForFile();

const saved = (page) => saveState(page, "Saved", 60_000);

/** Where the face of the test video is at a moment of the recording, in fractions of its 640 × 360 picture. */
function faceAt(sourceMs) {
  const left = 100 + 80 * Math.sin(sourceMs / 1000);
  return { x: left / 640, y: 40 / 360, width: 260 / 640, height: 284 / 360 };
}

test("a face boxed at a pinned moment is tracked, named in the Follow panel, shown on the timeline and kept", async () => {
  const { page, context, rank } = await openClip(run);
  try {
    const before = await clipDocument(page, run, rank);
    assert.equal(before.follow, null);
    assert.equal(before.capabilities.canFollow, true);

    // The playhead stays at the clip's start, so the pin is the first moment of its span.
    await page.keyboard.press("p");
    const dialog = page.getByRole("dialog", { name: "Follow a subject" });
    await dialog.waitFor();
    await page.waitForFunction(() => document.querySelector("[data-slot=subject-picture] video")?.readyState >= 2, null, {
      timeout: 30_000,
    });
    await dialog.getByRole("button", { name: "Follow", exact: true }).waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Follow", exact: true }).getAttribute("aria-disabled"), "true");
    await screenshot(page, "follow-1-pinned");

    const face = faceAt(before.source.spanStartMs);
    const picture = await dialog.locator("[data-slot=subject-picture]").boundingBox();
    const at = (x, y) => [picture.x + x * picture.width, picture.y + y * picture.height];
    await page.mouse.move(...at(face.x, face.y));
    await page.mouse.down();
    await page.mouse.move(...at(face.x + face.width / 2, face.y + face.height / 2), { steps: 4 });
    await page.mouse.move(...at(face.x + face.width, face.y + face.height), { steps: 4 });
    await page.mouse.up();
    const subjects = dialog.getByRole("region", { name: "What to follow" });
    await subjects.getByText("1 box").waitFor();
    await subjects.getByRole("radio", { name: "Draw boxes for Person 1" }).waitFor();
    await dialog.getByText(/^Follows .* of the recording, inside the clip\.$/).waitFor();
    await screenshot(page, "follow-2-face-boxed");

    // Every line the progress shows is kept, however fast the tracker is.
    await page.evaluate(() => {
      window.followingSeen = [];
      new MutationObserver(() => {
        for (const status of document.querySelectorAll("[role=status]")) {
          const text = status.textContent ?? "";
          if (text.startsWith("Following") && !window.followingSeen.includes(text)) window.followingSeen.push(text);
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await dialog.getByRole("button", { name: "Follow", exact: true }).click();
    await page.getByRole("status").filter({ hasText: /^Following/ }).first().waitFor();
    await screenshot(page, "follow-3-tracking");
    await dialog.waitFor({ state: "detached", timeout: 180_000 });
    const seen = await page.evaluate(() => window.followingSeen);
    assert.ok(seen.length > 0, "the tracking showed its progress");
    await saved(page);

    const rail = page.getByRole("navigation", { name: "Tools" });
    await rail.getByRole("button", { name: "Follow", exact: true }).click();
    const followed = page.getByRole("region", { name: "What is followed" });
    await followed.waitFor();
    const names = await followed.getByRole("listitem").allInnerTexts();
    assert.equal(names.length, 1);
    assert.match(names[0], /^Person Person · 1 box$/);
    await followed.getByText(/^From .* to .* of the recording\.$/).waitFor();

    const row = page.getByRole("list", { name: "Followed" });
    const stretch = row.getByRole("listitem", { name: /^Followed / });
    assert.equal(await stretch.count(), 1);
    const drawn = await stretch.boundingBox();
    assert.ok(drawn.width > 10, `the followed stretch is drawn ${drawn.width} px wide`);
    await screenshot(page, "follow-4-followed");

    const { follow, source } = await clipDocument(page, run, rank);
    assert.equal(follow.targets.length, 1);
    const [target] = follow.targets;
    assert.equal(target.kind, "person");
    assert.notEqual(target.track, "", "the target names its stored tracking");
    assert.equal(target.anchors.length, 1);
    assert.ok(Math.abs(target.anchors[0].sourceMs - source.spanStartMs) < 40, "the box is at the pinned frame");
    assert.ok(Math.abs(target.anchors[0].area.x - face.x) < 0.02, "the box is where it was drawn");
    assert.ok(follow.range.start <= source.spanStartMs && follow.range.end > source.spanStartMs);

    const tracking = await invoke(page, "subject_track", { id: run.projectId, key: target.track });
    assert.ok(tracking.ok, tracking.error);
    assert.ok(tracking.value.samples.length > 1, "the tracker followed the face over more than one frame");
  } finally {
    await context.close();
  }
});
