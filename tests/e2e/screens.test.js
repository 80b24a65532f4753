// What a person sees: the startup screen, the home screen, both appearances and the window sizes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { freshFolders, openApp, pageLuminance, programForFile, screenshot, send, sessionCookie } from "./support/harness.js";

const FOLDERS = ["workspace", "projects", "cache", "temp", "exports"];
// The offline edition has no account services, so Posting and Analytics are left out.
const SIDEBAR = ["Dashboard", "Projects", "Media", "Templates", "Brand Kit", "Exports", "Support", "Help", "Settings"];

const folders = await freshFolders();
const program = programForFile(folders);

/** Opens the app, runs `check(app)`, then requires that the page threw nothing. */
async function withApp(options, check) {
  const app = await openApp(program.browser, program.running, options);
  try {
    await check(app);
    assert.deepEqual(app.failures, []);
  } finally {
    await app.context.close();
  }
}

test("the page as served opens on the startup screen", async () => {
  const page = await send(program.running, { path: "/", headers: { Cookie: await sessionCookie(program.running) } });
  assert.match(page.body, /<div id="startup" class="startup">/);
  assert.match(page.body, /data-startup-status role="status">Starting up</);
  // The bridge comes before anything of the page's own.
  assert.match(page.body, /^<!doctype html>\s*<html lang="en">\s*<head><script src="\/bridge\.js"><\/script>/i);
});

// Every file the page is made of, found from the page itself.
const PAGE_FILES = [
  { name: "the page", path: () => "/", essence: "text/html" },
  { name: "the bridge", path: () => "/bridge.js", essence: "text/javascript" },
  { name: "the appearance script", path: () => "/appearance.js", essence: "text/javascript" },
  { name: "the bundle", path: (html) => /src="(\/assets\/[^"]+\.js)"/.exec(html)[1], essence: "text/javascript" },
  { name: "the stylesheet", path: (html) => /href="(\/assets\/[^"]+\.css)"/.exec(html)[1], essence: "text/css" },
  { name: "the icon", path: (html) => /<link rel="icon"[^>]* href="([^"]+)"/.exec(html)[1], essence: "image/svg+xml" },
];
// type/subtype and any "; name=value" parameters: a browser that blocks sniffing refuses anything else.
const MEDIA_TYPE = /^[\w.+-]+\/[\w.+-]+(\s*;\s*[\w-]+=[\w-]+)*$/;
for (const { name, path, essence } of PAGE_FILES) {
  test(`${name} is served with a well-formed ${essence} type`, async () => {
    const headers = { Cookie: await sessionCookie(program.running) };
    const html = (await send(program.running, { path: "/", headers })).body;
    const answer = await send(program.running, { path: path(html), headers });
    assert.equal(answer.status, 200);
    assert.equal(answer.headers["x-content-type-options"], "nosniff");
    assert.match(answer.headers["content-type"], MEDIA_TYPE);
    assert.equal(answer.headers["content-type"].split(";")[0], essence);
  });
}

test("the startup screen gives way to the home screen with every sidebar entry and the account menu", async () => {
  await withApp({}, async ({ page }) => {
    await page.locator("#startup").waitFor({ state: "detached" });
    const nav = page.getByRole("navigation", { name: "Main" });
    assert.deepEqual(await nav.getByRole("link").allInnerTexts(), SIDEBAR);
    await page.getByText("Ready to make something today?").waitFor();
    // Nobody is signed in: the avatar asks who; "Account" leads to this edition's settings, which have no account tab.
    const account = page.getByRole("button", { name: "Account menu" });
    assert.equal((await account.innerText()).trim(), "?");
    await account.click();
    assert.deepEqual(await page.getByRole("menuitem").allInnerTexts(), ["Account", "Settings"]);
    await page.getByRole("menuitem", { name: "Account" }).click();
    await page.getByRole("heading", { name: "Local settings", level: 1 }).waitFor();
  });
});

const APPEARANCES = [
  { choice: "Light", dark: false, luminance: (value) => value > 0.8 },
  { choice: "Dark", dark: true, luminance: (value) => value < 0.2 },
];
for (const { choice, dark, luminance } of APPEARANCES) {
  test(`the ${choice.toLowerCase()} appearance renders and is kept after a reload`, async () => {
    await withApp({}, async ({ page }) => {
      await page.getByRole("button", { name: "Appearance" }).click();
      await page.getByRole("menuitemradio", { name: choice }).click();
      for (const moment of ["chosen", "reloaded"]) {
        if (moment === "reloaded") {
          await page.reload();
          await page.getByRole("navigation", { name: "Main" }).waitFor();
        }
        assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), dark, moment);
        const value = await pageLuminance(page);
        assert.ok(luminance(value), `${moment}: luminance ${value}`);
      }
      assert.equal(await page.evaluate(() => localStorage.getItem("appearance")), choice.toLowerCase());
      await page.locator("#startup").waitFor({ state: "detached" });
      await screenshot(page, `home-${choice.toLowerCase()}`);
    });
  });
}

const SIZES = [
  { width: 900, height: 640 },
  { width: 1240, height: 860 },
];
for (const viewport of SIZES) {
  test(`the page is usable at ${viewport.width}x${viewport.height}`, async () => {
    await withApp({ viewport }, async ({ page }) => {
      const overflow = () => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      const nav = page.getByRole("navigation", { name: "Main" });
      for (const entry of SIDEBAR) assert.ok(await nav.getByRole("link", { name: entry }).isVisible(), `${entry} is visible`);
      assert.equal(await overflow(), 0, "home overflows sideways");

      await nav.getByRole("link", { name: "Settings" }).click();
      await page.getByRole("heading", { name: "Local settings" }).waitFor();
      await screenshot(page, `settings-${viewport.width}x${viewport.height}`);
      assert.equal(await overflow(), 0, "settings overflow sideways");
      // Every control of the screen can be reached without cutting it off at the side.
      for (const name of [...FOLDERS.map((folder) => `Choose ${folder} directory`), "Save settings"]) {
        const control = page.getByRole("button", { name });
        await control.scrollIntoViewIfNeeded();
        const box = await control.boundingBox();
        assert.ok(box.x >= 0 && box.x + box.width <= viewport.width, `${name} at ${box.x}+${box.width}`);
      }
    });
  });
}

test("Help and Support open the service's pages in new tabs of the browser", async () => {
  await withApp({}, async ({ page, context }) => {
    // The service cannot be reached from here: its pages are answered in the browser itself.
    const asked = [];
    await context.route("https://queskcut.com/**", (route) => {
      asked.push(route.request().url());
      return route.fulfill({ status: 200, contentType: "text/html", body: "<title>The service</title>" });
    });
    const nav = page.getByRole("navigation", { name: "Main" });
    for (const [entry, address] of [
      ["Help", "https://queskcut.com/help"],
      ["Support", "https://queskcut.com/support"],
    ]) {
      const [tab] = await Promise.all([context.waitForEvent("page"), nav.getByRole("link", { name: entry }).click()]);
      await tab.waitForLoadState();
      assert.equal(tab.url(), address);
      // The new tab has no hold on the program's page.
      assert.equal(await tab.evaluate(() => window.opener), null);
      await tab.close();
    }
    assert.deepEqual(asked, ["https://queskcut.com/help", "https://queskcut.com/support"]);
    // Nothing was refused on the way.
    assert.equal(await page.getByRole("dialog").count(), 0);
  });
});
