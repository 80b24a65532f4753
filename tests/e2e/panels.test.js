// The editor's tool panels tried as a user would, on a clip the real engine made
// from a spoken video: a voiceover laid over the clip and the music muted in the
// mixer, both read back from the clip as the engine keeps it.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { screenshot } from "./support/harness.js";
import { clipDocument, clipProjectForFile, openClip, saveState } from "./support/clip-project.js";

/** A spoken-over take, as a user would have recorded it beside the video. */
function makeTake(folder) {
  const take = join(folder, "my take.wav");
  const made = spawnSync("ffmpeg", ["-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=f=330", "-t", "3", `file:${take}`], {
    encoding: "utf8",
  });
  if (made.status !== 0) throw new Error(`ffmpeg failed: ${made.stderr}`);
  return take;
}

const run = await clipProjectForFile({ moreFiles: (video) => [makeTake(dirname(video))] });

const saved = (page) => saveState(page, "Saved");

test("a voiceover laid over the clip at -6 dB and the music muted in the mixer are kept in the clip", async () => {
  const { page, context, rank } = await openClip(run);
  try {

    const rail = page.getByRole("navigation", { name: "Tools" });
    await rail.getByRole("button", { name: "Audio", exact: true }).click();
    const panel = page.getByRole("region", { name: "Tool panel" });
    await panel.getByText("Nothing yet. A take, a cue or an effect is added where the playhead is").waitFor();
    await screenshot(page, "panels-1-audio-open");

    await panel.getByRole("button", { name: "Voiceover", exact: true }).click();
    const take = panel.getByRole("group", { name: "The selected sound" });
    await take.waitFor();
    await panel.getByRole("button", { name: /voiceover · .*\.wav/ }).scrollIntoViewIfNeeded();
    await screenshot(page, "panels-2-voiceover-added");

    const level = take.getByRole("slider", { name: "Level" });
    await level.focus();
    for (let step = 0; step < 12; step += 1) await level.press("ArrowLeft");
    await take.getByText("-6.0 dB").waitFor();
    await take.scrollIntoViewIfNeeded();
    await screenshot(page, "panels-3-take-at-minus-6");

    await panel.getByRole("button", { name: "Mute music" }).click();
    await panel.getByRole("button", { name: "Unmute music" }).waitFor();
    assert.ok(await panel.getByRole("slider", { name: "Music" }).isDisabled());
    await saved(page);
    await screenshot(page, "panels-4-music-muted-saved");

    const { audio } = await clipDocument(page, run, rank);
    assert.equal(audio.layers.length, 1);
    const [layer] = audio.layers;
    assert.equal(layer.kind, "voiceover");
    assert.equal(layer.gainDb, -6);
    assert.match(layer.path, /\.wav$/);
    assert.ok(layer.range.end - layer.range.start > 0, "the take is heard for some time");
    assert.deepEqual(audio.mix.music, { gainDb: 0, muted: true });
    assert.equal(audio.mix.voiceover.muted, false);

    // Undo steps back over the mute, then over the level. Presses less than a second
    // apart are one step; a slow machine may space them further, so the level's steps
    // are undone until the button names something else.
    const undo = page.getByRole("button", { name: /^Undo/ });
    await undo.click();
    await panel.getByRole("button", { name: "Mute music" }).waitFor();
    for (let step = 0; step < 12 && (await undo.getAttribute("aria-label")) === "Undo setting a level"; step += 1) {
      await undo.click();
    }
    await take.getByText("0.0 dB").waitFor();
    await take.scrollIntoViewIfNeeded();
    await screenshot(page, "panels-5-undone");
  } finally {
    await context.close();
  }
});
