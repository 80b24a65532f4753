// Every screen at the window sizes people use, on a clip the real engine made from a spoken
// video: text that runs into text, controls cut off by the window, an editor stage squeezed
// under 40 % of the window's height, rail labels, canvas bar buttons or timeline rows cut, the
// player's time broken over lines, the project's own media without their picture, serious
// accessibility faults, words of another edition and failed requests all fail; and the Tab key
// draws a ring on each control it reaches and crosses the transcript in one stop.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  freshFolders,
  installComponents,
  invoke,
  launchBrowser,
  openApp,
  screenshot,
  startProgram,
  stopRun,
} from "./support/harness.js";
import { clipProjectForFile, openClipEditor, openProjectPage } from "./support/clip-project.js";
import { editorFaultsOf, faultsOf, ringOf, seriousViolations, WINDOW_SIZES } from "./support/fit.js";
import { makePictureAndVideo } from "./support/media.js";
import { startModelServer } from "./support/model-server.js";

// The project holds a picture and a video of its own, for the Media panel's list.
const run = await clipProjectForFile({
  prepare: async (page) => {
    for (const path of makePictureAndVideo(run.folders.root)) {
      const added = await invoke(page, "import_media_file", { id: run.projectId, path });
      assert.ok(added.ok, `${path} was not added: ${JSON.stringify(added.error)}`);
    }
  },
});

/** Waits until the screen has drawn what it loads: its heading, and no placeholder left. */
async function settled(page) {
  await page.getByRole("heading", { level: 1 }).first().waitFor();
  await page.waitForFunction(() => !document.querySelector("[data-slot=skeleton]"));
}

const viaSidebar = (entry) => async (page) => {
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: entry, exact: true }).click();
  await settled(page);
};

const SCREENS = [
  { name: "home", open: viaSidebar("Dashboard") },
  { name: "projects", open: viaSidebar("Projects") },
  { name: "media", open: viaSidebar("Media") },
  { name: "templates", open: viaSidebar("Templates") },
  { name: "brand", open: viaSidebar("Brand Kit") },
  { name: "exports", open: viaSidebar("Exports") },
  { name: "settings", open: viaSidebar("Settings") },
  {
    name: "new-project",
    open: async (page) => {
      await viaSidebar("Projects")(page);
      await page.getByRole("button", { name: "New project" }).last().click();
      await page.getByRole("menuitem", { name: "Clip Generator" }).click();
      await settled(page);
    },
  },
  {
    name: "project",
    open: async (page) => {
      await viaSidebar("Dashboard")(page);
      await openProjectPage(page);
    },
  },
  {
    name: "editor",
    open: async (page) => {
      await openClipEditor(page);
      // A piece selected, and a word with the panel of what can be done with it.
      await page
        .getByRole("region", { name: "Timeline" })
        .getByRole("list", { name: "Video" })
        .getByRole("listitem")
        .first()
        .click();
      await page.getByRole("region", { name: "Tool panel" }).waitFor();
      const words = page.getByRole("region", { name: "Transcript" }).getByRole("group", { name: "Words" });
      await words.getByRole("button").nth(1).click();
      await page.getByRole("button", { name: "Remove word from the video" }).waitFor();
    },
  },
  {
    name: "editor-media",
    open: async (page) => {
      // The piece stays selected while Media takes the place of Properties beside the transcript.
      await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Media", exact: true }).click();
      await page.getByRole("region", { name: "Piece inspector" }).waitFor();
      const media = page.getByRole("region", { name: "In this project" });
      for (const name of PROJECT_MEDIA) await media.getByRole("listitem", { name }).waitFor();
    },
  },
  {
    name: "editor-captions",
    open: async (page) => {
      await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Captions", exact: true }).click();
      await page.getByRole("region", { name: "Tool panel" }).getByText("Burn captions into the picture").waitFor();
    },
  },
];

const PROJECT_MEDIA = ["our logo.png", "city at night.mp4"];

// Words written for an edition with an account or another system.
const LEFTOVERS = ["web app", "credits", "cheaper", "⌘", "Welcome back, 👋"];

/** The project's own media rows without a picture that loaded, after a generous wait for them. */
async function rowsWithoutPicture(page) {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const bare = await page.evaluate(() =>
      [...document.querySelectorAll("section[aria-label='In this project'] li")]
        .filter((row) => ![...row.querySelectorAll("img")].some((img) => img.complete && img.naturalWidth > 0))
        .map((row) => row.getAttribute("aria-label")),
    );
    if (bare.length === 0 || Date.now() > deadline) return bare;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/** The share of the window's height the editor's stage takes. */
const stageShare = (page) =>
  page.evaluate(() => document.querySelector("[data-slot=stage]").getBoundingClientRect().height / window.innerHeight);

test("every screen fits 1280x720, 1440x900 and 1920x1080 with no serious accessibility fault", async () => {
  const faults = [];
  for (const viewport of WINDOW_SIZES) {
    const size = `${viewport.width}x${viewport.height}`;
    // Requests that fail on a plain walk would fill the console at every load.
    const failed = [];
    const { page, context, failures } = await openApp(run.browser, run.running, {
      viewport,
      beforeLoad: (page) => {
        // A video's load is cut short when its screen goes: that is no failure.
        page.on("requestfailed", (request) => {
          const reason = request.failure()?.errorText;
          if (reason !== "net::ERR_ABORTED") failed.push(`${request.url()} ${reason}`);
        });
        page.on("response", (response) => response.status() >= 400 && failed.push(`${response.url()} ${response.status()}`));
      },
    });
    try {
      for (const { name, open } of SCREENS) {
        await open(page);
        const words = await page.evaluate(
          (leftovers) => leftovers.filter((text) => document.body.innerText.includes(text)),
          LEFTOVERS,
        );
        for (const text of words) faults.push(`${size} ${name}: says "${text}"`);
        for (const request of failed.splice(0)) faults.push(`${size} ${name}: ${request}`);
        await screenshot(page, `fit-${size}-${name}`);
        const { overlaps, outside } = await faultsOf(page);
        for (const overlap of overlaps) faults.push(`${size} ${name}: ${overlap}`);
        for (const control of outside) faults.push(`${size} ${name}: ${control} is partly outside the window`);
        for (const violation of await seriousViolations(page)) faults.push(`${size} ${name}: ${violation}`);
        if (name.startsWith("editor")) {
          const share = await stageShare(page);
          if (share < 0.4) faults.push(`${size} ${name}: the stage takes ${(share * 100).toFixed(0)} % of the height`);
          for (const fault of await editorFaultsOf(page)) faults.push(`${size} ${name}: ${fault}`);
        }
        if (name === "editor-media") {
          for (const row of await rowsWithoutPicture(page)) faults.push(`${size} ${name}: "${row}" shows no picture`);
        }
      }
      assert.deepEqual(failures, [], `${size}: the page threw`);
    } finally {
      await context.close();
    }
  }
  assert.deepEqual(faults, []);
});

// The smallest and the largest window, in each appearance the system may ask for.
const THEMED_SIZES = ["light", "dark"].flatMap((colorScheme) =>
  [WINDOW_SIZES[0], WINDOW_SIZES.at(-1)].map((viewport) => ({ colorScheme, viewport })),
);
const described = ({ colorScheme, viewport }) => `${colorScheme} ${viewport.width}x${viewport.height}`;

test("every screen in the dark appearance has no serious accessibility fault", async () => {
  const faults = [];
  for (const look of THEMED_SIZES.filter(({ colorScheme }) => colorScheme === "dark")) {
    const { page, context } = await openApp(run.browser, run.running, look);
    try {
      for (const { name, open } of SCREENS) {
        await open(page);
        for (const violation of await seriousViolations(page)) faults.push(`${described(look)} ${name}: ${violation}`);
      }
    } finally {
      await context.close();
    }
  }
  assert.deepEqual(faults, []);
});

test("the setup screen, before and after the install, has no serious accessibility fault in either appearance", async () => {
  const folders = await freshFolders();
  const models = await startModelServer();
  const running = await startProgram(folders, { QUESK_MODEL_TABLE: await models.writeTable(folders.root) });
  const browser = await launchBrowser();
  try {
    const { page } = await openApp(browser, running, { setup: true });
    const faults = [];
    const checkEveryLook = async (moment) => {
      for (const look of THEMED_SIZES) {
        await page.emulateMedia({ colorScheme: look.colorScheme });
        await page.setViewportSize(look.viewport);
        // Colours change over a transition: they are checked once they have arrived.
        await page.waitForFunction(() =>
          document
            .getAnimations()
            .every((animation) => !(animation instanceof CSSTransition) || animation.playState === "finished"),
        );
        for (const violation of await seriousViolations(page)) faults.push(`${described(look)} ${moment}: ${violation}`);
      }
    };
    await page.getByRole("button", { name: "Install components" }).waitFor();
    await checkEveryLook("before the install");
    await installComponents(page);
    await page.getByRole("list", { name: "What this computer will use" }).waitFor();
    await checkEveryLook("after the install");
    assert.deepEqual(faults, []);
  } finally {
    await stopRun({ browser, running, servers: [models], folders });
  }
});

/**
 * Presses Tab up to `presses` times from where the focus is, and answers what each press
 * reached: a description, whether it is a transcript word, and whether it drew a ring that it
 * does not draw once the focus has moved on.
 */
async function tabThrough(page, presses) {
  const reached = [];
  let previous = null;
  for (let press = 0; press < presses; press++) {
    await page.keyboard.press("Tab");
    const focused = page.locator(":focus");
    if ((await focused.count()) === 0) break;
    const ring = await ringOf(focused);
    if (previous) previous.ringed = previous.ring !== (await ringOf(previous.locator));
    const described = await focused.evaluate((element) => ({
      name: `${element.tagName.toLowerCase()} "${(element.getAttribute("aria-label") || element.textContent).trim().slice(0, 40)}"`,
      word: element.dataset.targetKind === "word",
      region: element.closest("[data-region]")?.dataset.region ?? "",
    }));
    // Marked so that the same element can be found again once the focus has left it.
    await focused.evaluate((element, mark) => element.setAttribute("data-tab-walk", mark), String(press));
    previous = {
      ...described,
      ring,
      locator: page.locator(`[data-tab-walk="${press}"]`),
    };
    reached.push(previous);
  }
  return reached;
}

const unringed = (reached) =>
  reached
    .slice(0, -1)
    .filter(({ ringed }) => !ringed)
    .map(({ name }) => name);

test("the Tab key draws a ring on every control of home and the editor, and takes the transcript in one stop", async () => {
  const { page, context } = await openApp(run.browser, run.running, {
    viewport: WINDOW_SIZES[0],
  });
  try {
    const home = await tabThrough(page, 30);
    assert.ok(home.length >= 10, `home: Tab reached only ${home.map(({ name }) => name).join(", ")}`);
    assert.deepEqual(unringed(home), [], "home: controls without a ring");

    await openProjectPage(page);
    await openClipEditor(page);
    await page.getByRole("region", { name: "Transcript" }).getByRole("group", { name: "Words" }).waitFor();
    await page.locator("body").click({ position: { x: 1, y: 1 } });
    const editor = await tabThrough(page, 80);
    await screenshot(page, "fit-tab-editor");
    assert.deepEqual(unringed(editor), [], "editor: controls without a ring");
    assert.equal(editor.filter(({ word }) => word).length, 1, "the transcript's words take one Tab stop");
    // Past the words, the player and the timeline are reached.
    for (const region of ["canvas", "timeline"]) {
      assert.ok(
        editor.some((control) => control.region === region),
        `Tab reaches the ${region}: ${editor.map(({ name }) => name).join(", ")}`,
      );
    }
  } finally {
    await context.close();
  }
});
