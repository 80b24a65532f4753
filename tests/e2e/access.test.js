// Who may talk to the program: only a page that opened the launch address,
// through the program's own host and origin.
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { freshFolders, send, sessionCookie, startProgram } from "./support/harness.js";

const REFUSED = "Open QueskCut from the address it printed when it started.";

const folders = await freshFolders();
// A file inside a folder the program serves, so that only the request's headers decide.
const assetFile = join(folders.appData, "jobs", "e2e", "frame.png");

const COMMAND = { name: "a command", method: "POST", path: "/ipc/job_queue", body: "{}" };
const ASSET = { name: "a file", method: "GET", path: "/asset/" + encodeURIComponent(assetFile) };
const ROUTES = [
  { name: "the page", method: "GET", path: "/" },
  { name: "the bridge script", method: "GET", path: "/bridge.js" },
  COMMAND,
  { name: "the event stream", method: "GET", path: "/events" },
  ASSET,
];

let running, cookie;

before(async () => {
  await mkdir(dirname(assetFile), { recursive: true });
  await writeFile(assetFile, "frame");
  running = await startProgram(folders);
  cookie = await sessionCookie(running);
});

after(async () => {
  if (running) assert.equal(await running.stop(), 0, "the program stops cleanly on SIGTERM");
  await folders.remove();
});

const call = ({ method, path, body }, headers) => send(running, { method, path, body, headers });

describe("without the launch cookie", () => {
  for (const cookieHeader of [undefined, "quesk=not-the-secret"]) {
    for (const route of ROUTES) {
      test(`${route.name} is refused (cookie: ${cookieHeader ?? "none"})`, async () => {
        const answer = await call(route, { Origin: running.origin, ...(cookieHeader && { Cookie: cookieHeader }) });
        assert.equal(answer.status, 403);
        assert.equal(answer.body, REFUSED);
      });
    }
  }

  test("a wrong token at the launch address gives no cookie", async () => {
    const answer = await send(running, { path: "/_open?t=wrong" });
    assert.equal(answer.status, 403);
    assert.equal(answer.headers["set-cookie"], undefined);
  });
});

describe("with the launch cookie", () => {
  test("the cookie is kept from scripts and other sites", async () => {
    const url = new URL(running.launchAddress);
    const answer = await send(running, { path: url.pathname + url.search });
    assert.equal(answer.headers.location, "/");
    assert.match(answer.headers["set-cookie"][0], /; Path=\/; HttpOnly; SameSite=Strict$/);
  });

  for (const route of ROUTES) {
    test(`${route.name} is served`, async () => {
      const answer = await call(route, { Cookie: cookie, Origin: running.origin });
      assert.equal(answer.status, 200, answer.body);
    });
  }

  test("a file comes with its bytes", async () => {
    const answer = await call(ASSET, { Cookie: cookie });
    assert.equal(answer.body, "frame");
  });

  const HOSTS = [
    { name: "another name for this computer", host: ({ port }) => `localhost:${port}` },
    { name: "another port", host: ({ port }) => `127.0.0.1:${port + 1}` },
    { name: "a foreign site's name", host: () => "quesk.example" },
  ];
  for (const { name, host } of HOSTS) {
    for (const route of ROUTES) {
      test(`${route.name} is refused under ${name}`, async () => {
        const answer = await call(route, { Cookie: cookie, Origin: running.origin, Host: host(running) });
        assert.equal(answer.status, 403);
        assert.equal(answer.body, REFUSED);
      });
    }
  }

  const ORIGINS = [
    { name: "a foreign site", origin: () => "http://quesk.example" },
    { name: "this computer under another name", origin: ({ port }) => `http://localhost:${port}` },
    { name: "another port", origin: ({ port }) => `http://127.0.0.1:${port + 1}` },
    { name: "an opaque origin", origin: () => "null" },
    { name: "no origin at all", origin: () => undefined },
  ];
  for (const { name, origin } of ORIGINS) {
    test(`a command from ${name} is refused`, async () => {
      const from = origin(running);
      const answer = await call(COMMAND, { Cookie: cookie, ...(from !== undefined && { Origin: from }) });
      assert.equal(answer.status, 403);
      assert.equal(answer.body, REFUSED);
    });
  }
});
