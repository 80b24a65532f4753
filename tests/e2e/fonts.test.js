// The editor's typefaces: the program serves every font file of the page it embeds, and Chromium reads each as a face.
import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import { test } from "node:test";
import { freshFolders, openApp, programForFile } from "./support/harness.js";

const folders = await freshFolders();
const program = programForFile(folders);
const builtFonts = new URL("../../ui/dist/fonts/editor/", import.meta.url);

test("every editor font file is served under /fonts/editor/ and loads as a face", async () => {
  const files = (await readdir(builtFonts)).filter((name) => name.endsWith(".woff2"));
  assert.notDeepEqual(files, [], "the page was built without its font files");
  const { page, context, failures } = await openApp(program.browser, program.running);
  try {
    const loaded = await page.evaluate(
      (names) =>
        Promise.all(
          names.map(async (name) => {
            const response = await fetch(`/fonts/editor/${name}`);
            const face = new FontFace("Quesk Probe", await response.arrayBuffer());
            await face.load().catch(() => undefined);
            return [name, response.status, response.headers.get("content-type"), face.status];
          }),
        ),
      files,
    );
    assert.deepEqual(
      loaded,
      files.map((name) => [name, 200, "font/woff2", "loaded"]),
    );
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});
