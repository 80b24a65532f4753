// The account in this edition: a session placed on disk is read, sign-in,
// refresh and sync answer that they are unavailable without a word to the
// site, and sign-out tells the site and removes the session.
import assert from "node:assert/strict";
import { access, mkdir, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshFolders, invoke, launchBrowser, openApp, screenshot, send, sessionCookie, startProgram } from "./support/harness.js";

const TOKEN = "e2e-token-5b7d";
const UNAVAILABLE = "Account synchronization is unavailable in Offline Edition.";
const ENTITLEMENT = {
  status: "active",
  plan: "Pro",
  active: true,
  balance: 10,
  reserved: 0,
  available: 9,
  used_this_cycle: 1,
  allocation: 10,
  checked_at_ms: 5,
};

const folders = await freshFolders();
const requests = [];
// The account site: records every request and answers each with an empty object.
const site = createServer((request, response) => {
  let body = "";
  request.on("data", (chunk) => (body += chunk));
  request.on("end", () => {
    requests.push({ method: request.method, url: request.url, headers: request.headers, body });
    response.writeHead(200, { "content-type": "application/json" });
    response.end("{}");
  });
});
let running, browser, host;

before(async () => {
  await new Promise((listening) => site.listen(0, "127.0.0.1", listening));
  host = `http://127.0.0.1:${site.address().port}`;
  await mkdir(folders.appData, { recursive: true });
  const session = {
    credentials: { host },
    account: { name: "Ada", email: "ada@site.test" },
    entitlement: ENTITLEMENT,
  };
  await writeFile(join(folders.appData, "session.json"), JSON.stringify(session, null, 2), { mode: 0o600 });
  await writeFile(join(folders.appData, "session.token"), TOKEN, { mode: 0o600 });
  running = await startProgram(folders);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (running) assert.equal(await running.stop(), 0);
  await new Promise((closed) => site.close(closed));
  await folders.remove();
});

test("the placed session is read, the account commands say they are unavailable, and sign-out reaches the site", async () => {
  const { page, failures } = await openApp(browser, running, { viewport: { width: 1280, height: 720 } });

  const status = await invoke(page, "session", {});
  assert.deepEqual(status.value, {
    host,
    account: { name: "Ada", email: "ada@site.test" },
    entitlement: ENTITLEMENT,
    signed_in: true,
  });
  for (const name of ["start_browser_sign_in", "poll_browser_sign_in", "refresh_session", "sync_now"]) {
    assert.deepEqual(await invoke(page, name, {}), { ok: false, error: UNAVAILABLE }, name);
  }
  assert.deepEqual(await invoke(page, "cancel_browser_sign_in", {}), { ok: true, value: null });
  assert.deepEqual(requests, [], "the site heard nothing");

  const secret = await send(running, {
    path: "/asset/" + encodeURIComponent(join(folders.appData, "session.token")),
    headers: { Cookie: await sessionCookie(running) },
  });
  assert.equal(secret.status, 403);

  const signedOut = await invoke(page, "sign_out", {});
  assert.deepEqual(signedOut.value, { host: "", account: null, entitlement: null, signed_in: false });
  assert.equal(requests.length, 1);
  assert.equal(requests[0].method, "POST");
  assert.equal(requests[0].url, "/api/desktop/logout");
  assert.equal(requests[0].headers.authorization, `Bearer ${TOKEN}`);
  assert.equal(requests[0].headers["user-agent"], "quesk-desktop/1.0.1");
  for (const file of ["session.json", "session.token"]) {
    await assert.rejects(access(join(folders.appData, file)), { code: "ENOENT" }, file);
  }
  const settings = await invoke(page, "sync_settings", {});
  assert.deepEqual(settings.value, { host: "", paired: false, last_synced_at_ms: null, last_error: null });

  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Settings" }).click();
  await page.getByRole("button", { name: "Save settings" }).waitFor();
  assert.equal(await page.getByRole("tab", { name: "Account" }).count(), 0);
  assert.equal(await page.getByText("Account information").count(), 0);
  await screenshot(page, "account-settings-without-account-tab");
  assert.deepEqual(failures, []);
});
