// The clip editor tried as a user would, on clips the real engine made from a
// spoken video: opening a clip, renaming it, and keeping a change through a
// reload, a change made elsewhere and a lost connection.
import assert from "node:assert/strict";
import { test } from "node:test";
import { setTimeout as delay } from "node:timers/promises";
import { invoke, screenshot } from "./support/harness.js";
import {
  clipDocument as documentOf,
  clipLengthMs,
  clipProjectForFile,
  dragClipEndEarlier,
  lengthShown,
  openClipEditor as openEditor,
  openProjectWindow,
  saveState,
} from "./support/clip-project.js";

const run = await clipProjectForFile();

const projectPage = () => openProjectWindow(run);

const clipDocument = (page, rank) => documentOf(page, run, rank);

/** Holds each edit sent for 700 ms, so that "Saving…" can be seen. */
const slowEdits = (page) =>
  page.route("**/ipc/edit_clip", async (route) => {
    await delay(700);
    await route.continue();
  });

async function rename(page, title) {
  await page.getByTitle("Rename the clip").click();
  await page.getByRole("textbox", { name: "Clip title" }).fill(title);
  await page.getByRole("textbox", { name: "Clip title" }).press("Enter");
}

const titleShown = (page, title) => page.locator('button[title="Rename the clip"]', { hasText: title }).waitFor();

/** A change to the clip made by someone else, against the revision it has now. */
async function changeElsewhere(page, rank, change) {
  const { revision } = await clipDocument(page, rank);
  const made = await invoke(page, "edit_clip", {
    id: run.projectId,
    rank,
    change: { ...change, base_revision: revision, edited_at_ms: Date.now() },
  });
  assert.ok(made.ok, made.error);
}

test("opening a clip and renaming it in the header saves the new name, which the card shows", async () => {
  const { page, context } = await projectPage();
  try {
    // Slow answers, so each passing state can be seen.
    await page.route("**/ipc/clip_spec", async (route) => {
      await delay(700);
      await route.continue();
    });
    const opening = page.getByText("Opening the clip…").waitFor();
    const rankAsked = openEditor(page);
    await opening;
    await screenshot(page, "editor-1-opening");
    const rank = await rankAsked;
    const { clip } = await clipDocument(page, rank);
    await titleShown(page, clip.title ?? `Clip ${rank}`);
    await screenshot(page, "editor-2-opened");

    await slowEdits(page);
    // Escape leaves the title as it was and sends nothing.
    await page.getByTitle("Rename the clip").click();
    await page.getByRole("textbox", { name: "Clip title" }).fill("Not kept");
    await page.getByRole("textbox", { name: "Clip title" }).press("Escape");
    await delay(1500);
    await titleShown(page, clip.title ?? `Clip ${rank}`);
    await saveState(page, "Saved");

    await rename(page, "A name of my own");
    await saveState(page, "Unsaved changes");
    await screenshot(page, "editor-3-unsaved");
    await saveState(page, "Saving…");
    await screenshot(page, "editor-4-saving");
    await saveState(page, "Saved");
    await screenshot(page, "editor-5-saved");
    assert.equal((await clipDocument(page, rank)).clip.title, "A name of my own");

    await page.getByRole("button", { name: "Back", exact: true }).click();
    await page.getByRole("heading", { name: "my first talk" }).waitFor();
    const renamedCard = page.locator(`#clip-${rank}`).getByRole("heading", { name: "A name of my own" });
    await renamedCard.waitFor();
    await renamedCard.scrollIntoViewIfNeeded();
    await screenshot(page, "editor-6-card-renamed");
  } finally {
    await context.close();
  }
});

test("dragging the Video row's end grip two seconds earlier trims the clip and saves it; Mod+Z and Mod+Shift+Z undo and redo it", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);
    const { source } = await clipDocument(page, rank);
    const frameMs = 1000 / source.frameRate;
    await screenshot(page, "timeline-1-opened");
    const near = (ms, expected) => Math.abs(ms - expected) <= frameMs;
    /** The length shown and the length saved, once the editor says "Saved". */
    const lengths = async () => {
      await saveState(page, "Saved");
      return { shown: await lengthShown(page, source.frameRate), saved: clipLengthMs(await clipDocument(page, rank)) };
    };

    await slowEdits(page);
    const before = await dragClipEndEarlier(page, 2000, source.frameRate, () => screenshot(page, "timeline-2-dragging"));
    await saveState(page, "Saving…");
    await screenshot(page, "timeline-3-saving");
    const trimmed = await lengths();
    await screenshot(page, "timeline-4-trimmed");
    assert.ok(near(trimmed.shown, before - 2000), `${before} ms became ${trimmed.shown} ms`);
    assert.ok(near(trimmed.saved, trimmed.shown), `the saved clip lasts ${trimmed.saved} ms`);

    await page.keyboard.press("Control+z");
    await page.getByRole("button", { name: "Redo trimming a clip" }).waitFor();
    await saveState(page, "Saving…");
    const undone = await lengths();
    await screenshot(page, "timeline-5-undone");
    assert.ok(near(undone.shown, before) && near(undone.saved, before), `after Undo: ${JSON.stringify(undone)}`);

    await page.keyboard.press("Control+Shift+z");
    await page.getByRole("button", { name: "Undo trimming a clip" }).waitFor();
    await saveState(page, "Saving…");
    const redone = await lengths();
    await screenshot(page, "timeline-6-redone");
    assert.ok(near(redone.shown, trimmed.shown) && near(redone.saved, trimmed.shown), `after Redo: ${JSON.stringify(redone)}`);
  } finally {
    await context.close();
  }
});

test("S splits the piece at the playhead and \"Dissolve in\" from the second piece's menu joins the two, saved", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);
    const timeline = page.getByRole("region", { name: "Timeline" });
    const pieces = timeline.getByRole("list", { name: "Video" }).getByRole("listitem");
    const before = await pieces.count();
    const first = await pieces.first().boundingBox();
    const ruler = await timeline.getByLabel("Ruler").boundingBox();
    await slowEdits(page);

    // Alt keeps the press from snapping to a word's edge near the middle.
    await page.keyboard.down("Alt");
    await page.mouse.click(first.x + first.width / 2, ruler.y + ruler.height / 2);
    await page.keyboard.up("Alt");
    await page.keyboard.press("s");
    await pieces.nth(before).waitFor();
    assert.equal(await pieces.count(), before + 1);
    await saveState(page, "Saved");
    await screenshot(page, "tracks-1-split");

    await pieces.nth(1).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Dissolve in" }).click();
    const edge = pieces.nth(1).getByRole("separator", { name: "Transition length" });
    await edge.waitFor();
    assert.equal(await pieces.count(), before + 1);
    const [second, edgeBox] = [await pieces.nth(1).boundingBox(), await edge.boundingBox()];
    assert.ok(edgeBox.x > second.x && edgeBox.x < second.x + second.width, "the transition's edge lies inside the second piece");
    await saveState(page, "Saving…");
    await saveState(page, "Saved");
    await screenshot(page, "tracks-2-dissolve");

    const { sequence } = await clipDocument(page, rank);
    assert.equal(sequence.length, before + 1);
    assert.equal(sequence[0].transition, null);
    assert.equal(sequence[1].transition?.kind, "crossfade");
    assert.ok(sequence[1].timelineStartMs < sequence[0].timelineEndMs, "the second piece arrives over the first");
  } finally {
    await context.close();
  }
});

/**
 * Reloads the window, whose address keeps the clip open, so the editor comes back on it and
 * offers kept work rather than showing it saved.
 */
async function reopenAfterReload(page, rank) {
  const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
  await page.reload();
  assert.equal(JSON.parse((await asked).postData()).rank, rank);
}

/** Changes made just before a reload; `make` answers the check that the change, taken back, has landed. */
const UNSENT_CHANGES = [
  {
    change: "a new title",
    shot: "title",
    summary: "the wording",
    async make(page, rank) {
      await rename(page, "Kept through a reload");
      return async () => {
        await titleShown(page, "Kept through a reload");
        assert.equal((await clipDocument(page, rank)).clip.title, "Kept through a reload");
      };
    },
  },
  {
    change: "a trim dragged on the timeline",
    shot: "trim",
    summary: "the timeline",
    async make(page, rank) {
      const { source } = await clipDocument(page, rank);
      const frameMs = 1000 / source.frameRate;
      const expected = (await dragClipEndEarlier(page, 1000, source.frameRate)) - 1000;
      return async () => {
        const shown = await lengthShown(page, source.frameRate);
        const saved = clipLengthMs(await clipDocument(page, rank));
        assert.ok(Math.abs(shown - expected) <= frameMs, `the clip shows ${shown} ms, not ${expected} ms`);
        assert.ok(Math.abs(saved - expected) <= frameMs, `the saved clip lasts ${saved} ms`);
      };
    },
  },
];

for (const unsent of UNSENT_CHANGES) {
  test(`${unsent.change} not yet sent when the page reloads is offered back, and taking it back saves it`, async () => {
    const { page, context } = await projectPage();
    try {
      const rank = await openEditor(page);
      const landed = await unsent.make(page, rank);
      await saveState(page, "Unsaved changes");
      // Well within the pause before the change is sent.
      await reopenAfterReload(page, rank);
      await page
        .getByText(`Changes to ${unsent.summary} made a moment ago never reached the engine. They were kept on this machine.`)
        .waitFor();
      await saveState(page, "Unsaved work found");
      await screenshot(page, `editor-7-${unsent.shot}-offered`);
      await page.getByRole("button", { name: "Take them back" }).click();
      await saveState(page, "Saved");
      await screenshot(page, `editor-8-${unsent.shot}-taken-back`);
      await landed();
    } finally {
      await context.close();
    }
  });
}

test("of a change the engine applied just before a reload, only what was never sent is offered again", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);
    /** The next edit reaches the engine, but its answer is held until the page has gone. */
    const applyWithoutAnswer = () =>
      new Promise((resolve) =>
        page.route("**/ipc/edit_clip", async (route) => resolve(await route.fetch()), { times: 1 }),
      );
    const reopen = () => reopenAfterReload(page, rank);

    let applied = applyWithoutAnswer();
    await rename(page, "Applied before the reload");
    await saveState(page, "Saving…");
    await applied;
    await reopen();
    await saveState(page, "Saved");
    await titleShown(page, "Applied before the reload");
    assert.equal(await page.getByText("never reached the engine", { exact: false }).count(), 0);
    await screenshot(page, "editor-14-applied-not-offered");

    applied = applyWithoutAnswer();
    await rename(page, "Sent before the reload");
    await saveState(page, "Saving…");
    await applied;
    await rename(page, "Never sent");
    await reopen();
    await saveState(page, "Unsaved work found");
    await screenshot(page, "editor-15-only-unsent-offered");
    await page.getByRole("button", { name: "Take them back" }).click();
    await saveState(page, "Saved");
    await titleShown(page, "Never sent");
    assert.equal((await clipDocument(page, rank)).clip.title, "Never sent");
  } finally {
    await context.close();
  }
});

test("a change made elsewhere stops the editor's change until the user keeps theirs or reloads", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);

    await changeElsewhere(page, rank, { caption_placement: 0.4 });
    await rename(page, "Mine wins");
    await saveState(page, "Changed elsewhere");
    // The banner shows the engine's refusal, then what became of the change.
    await page
      .getByText(
        /^edit conflict: this clip was changed somewhere else before the change reached it \(.+\) Your change has not been saved\.$/,
      )
      .waitFor();
    await screenshot(page, "editor-9-conflict");
    await page.getByRole("button", { name: "Keep my changes" }).click();
    await saveState(page, "Saved");
    const kept = await clipDocument(page, rank);
    assert.equal(kept.clip.title, "Mine wins");
    assert.equal(kept.captions.placement, 0.4);
    await screenshot(page, "editor-10-kept");

    await changeElsewhere(page, rank, { caption_placement: 0.6 });
    await rename(page, "Dropped for theirs");
    await saveState(page, "Changed elsewhere");
    await page.getByRole("button", { name: "Reload latest" }).click();
    await saveState(page, "Saved");
    await titleShown(page, "Mine wins");
    await screenshot(page, "editor-11-reloaded");
    const latest = await clipDocument(page, rank);
    assert.equal(latest.clip.title, "Mine wins");
    assert.equal(latest.captions.placement, 0.6);
  } finally {
    await context.close();
  }
});

test("a change made while the program cannot be reached is kept and sent once it can", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);
    await context.setOffline(true);
    await rename(page, "Sent when back");
    await saveState(page, "Offline — kept here");
    await screenshot(page, "editor-12-offline");
    await context.setOffline(false);
    await saveState(page, "Saved");
    await screenshot(page, "editor-13-back-online");
    assert.equal((await clipDocument(page, rank)).clip.title, "Sent when back");
  } finally {
    await context.close();
  }
});
