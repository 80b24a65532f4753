// The startup screen: it stays, failed, when the edition cannot be read, and it is what the page paints first.
import assert from "node:assert/strict";
import { test } from "node:test";
import { freshFolders, programForFile, screenshot } from "./support/harness.js";

const folders = await freshFolders();
const program = programForFile(folders);

/** A new page in its own context; `prepare(page)` runs before the launch address is opened. */
async function load(prepare) {
  const context = await program.browser.newContext({ viewport: { width: 1240, height: 860 } });
  const page = await context.newPage();
  const failures = [];
  page.on("pageerror", (error) => failures.push(error.message));
  await prepare(page);
  await page.goto(program.running.launchAddress);
  return { page, context, failures };
}

// Only the page's one call of desktop_capabilities is answered differently; the program serves everything else.
const FAILURES = [
  {
    name: "the program refuses the command",
    shot: "refused",
    answer: (route) =>
      route.fulfill({ status: 400, contentType: "text/plain; charset=utf-8", body: "Command desktop_capabilities not found" }),
    text: "Command desktop_capabilities not found",
  },
  {
    name: "the program does not answer",
    shot: "unanswered",
    answer: (route) => route.abort("connectionrefused"),
    text: "QueskCut is not answering. Close it and open it again.",
  },
];
for (const { name, shot, answer, text } of FAILURES) {
  test(`the startup screen stays, failed, when ${name}`, async () => {
    const { page, context, failures } = await load((page) => page.route("**/ipc/desktop_capabilities", answer));
    try {
      const startup = page.locator("#startup[data-state=failed]");
      await startup.waitFor();
      assert.equal(await startup.getByRole("alert").textContent(), text);
      assert.equal(await startup.getByText("Close QueskCut and open it again.").isVisible(), true);
      assert.equal(await startup.locator(".startup-timeline").isVisible(), false);
      assert.equal(await page.getByRole("navigation", { name: "Main" }).count(), 0);
      await screenshot(page, `startup-failed-${shot}`);
      assert.deepEqual(failures, []);
    } finally {
      await context.close();
    }
  });
}

test("the startup screen is painted first, then the home screen", async (t) => {
  const { page, context, failures } = await load((page) =>
    // The frame in which the root's main area first shows, in the page's own clock.
    page.addInitScript(() => {
      const observer = new MutationObserver(() => {
        if (!document.querySelector('[data-slot="main-area"]')) return;
        observer.disconnect();
        requestAnimationFrame(() => (window.homeFrameAt = performance.now()));
      });
      observer.observe(document, { childList: true, subtree: true });
    }),
  );
  try {
    await page.waitForFunction(() => window.homeFrameAt !== undefined);
    const { paints, home } = await page.evaluate(() => ({
      paints: Object.fromEntries(performance.getEntriesByType("paint").map((entry) => [entry.name, entry.startTime])),
      home: window.homeFrameAt,
    }));
    const figure = (ms) => `${ms.toFixed(1)} ms`;
    t.diagnostic(`first paint (the startup screen): ${figure(paints["first-paint"])}`);
    t.diagnostic(`first contentful paint: ${figure(paints["first-contentful-paint"])}`);
    t.diagnostic(`first frame of the home screen: ${figure(home)}`);
    assert.ok(paints["first-contentful-paint"] < home, "the home screen was painted before the startup screen");
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});
