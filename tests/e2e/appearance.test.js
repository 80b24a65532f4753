// The appearance chosen in Settings after the program starts again: the window keeps no
// storage between starts, so a fresh browser on the new address must still be drawn dark.
import assert from "node:assert/strict";
import { test } from "node:test";
import { freshFolders, launchBrowser, openApp, pageLuminance, screenshot, startProgram } from "./support/harness.js";

/** Whether the page's root is dark, and how bright its ground is (0 black, 1 white). */
const drawn = async (page) => ({
  dark: await page.evaluate(() => document.documentElement.classList.contains("dark")),
  luminance: await pageLuminance(page),
});

test("Dark chosen in Settings is drawn from the first frame after the program starts again", async () => {
  const folders = await freshFolders();
  const browser = await launchBrowser();
  let running = await startProgram(folders);
  try {
    const first = await openApp(browser, running);
    await first.page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Settings" }).click();
    const saved = first.page.waitForResponse((response) => response.url().endsWith("/ipc/save_account_preferences"));
    await first.page.getByRole("radiogroup", { name: "Theme" }).getByRole("radio", { name: "Dark" }).click();
    assert.equal((await saved).status(), 200);
    await first.context.close();
    assert.equal(await running.stop(), 0);

    running = await startProgram(folders);
    const { page, context } = await openApp(browser, running);
    const { dark, luminance } = await drawn(page);
    assert.ok(dark && luminance < 0.2, `dark ${dark}, luminance ${luminance}`);
    // The first frame: with nothing in this page's storage and no bundle, the page's first script alone.
    await page.evaluate(() => localStorage.clear());
    await page.route(/\/assets\/.*\.js$/, (route) => route.abort());
    await page.reload();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), true, "dark before the bundle");
    await page.unroute(/\/assets\/.*\.js$/);
    await page.reload();
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Settings" }).click();
    assert.equal(await page.getByRole("radio", { name: "Dark" }).getAttribute("aria-checked"), "true");
    await screenshot(page, "appearance-dark-after-restart");
    await context.close();
  } finally {
    await browser.close();
    await running.stop();
    await folders.remove();
  }
});
