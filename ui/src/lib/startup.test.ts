import { readFileSync } from "node:fs";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fillStartupPage } from "@/layout/startup-page";
import { REDUCED_MOTION, setMedia } from "@/test/media";
import { setStartupStatus, showStartupFailure, takeDownStartup } from "./startup";

const page = fillStartupPage(readFileSync("index.html", "utf8"), readFileSync("src/theme.css", "utf8"));

const startup = () => document.getElementById("startup");
const status = () => document.querySelector("[data-startup-status]")!;
const advice = () => document.querySelector("[data-startup-advice]")!;

beforeEach(() => {
  document.body.innerHTML = new DOMParser().parseFromString(page, "text/html").body.innerHTML;
});

describe("the startup screen", () => {
  it("starts up with its status and hidden advice", () => {
    expect(status()).toHaveTextContent("Starting up");
    expect(status()).toHaveAttribute("role", "status");
    expect(advice()).not.toBeVisible();
    expect(startup()!.querySelector("svg path.startup-mark-tail")).not.toBeNull();
  });

  it("changes its status line", () => {
    setStartupStatus("Opening the library");
    expect(status()).toHaveTextContent("Opening the library");
  });

  it("shows a failure as an alert with the advice", () => {
    showStartupFailure("the app could not be built");
    expect(startup()).toHaveAttribute("data-state", "failed");
    expect(status()).toHaveAttribute("role", "alert");
    expect(status()).toHaveTextContent("the app could not be built");
    expect(advice()).toBeVisible();
  });

  it("goes at once when motion is reduced", () => {
    setMedia(REDUCED_MOTION, true);
    takeDownStartup();
    expect(startup()).toBeNull();
  });

  it("fades, and goes when the fade ends or at the latest after 400 ms", () => {
    vi.useFakeTimers();
    takeDownStartup();
    expect(startup()).toHaveAttribute("data-state", "done");
    vi.advanceTimersByTime(399);
    expect(startup()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(startup()).toBeNull();
    vi.useRealTimers();

    document.body.innerHTML = new DOMParser().parseFromString(page, "text/html").body.innerHTML;
    takeDownStartup();
    startup()!.dispatchEvent(new Event("transitionend"));
    expect(startup()).toBeNull();
  });
});

describe("the startup page's colours", () => {
  it.each([
    ["light", ".startup {", "--background: oklch(0.985 0.004 var(--accent-hue));"],
    ["light", ".startup {", "--primary: #0b0a10;"],
    ["dark", ".dark .startup {", "--background: oklch(0.135 0.022 var(--accent-hue));"],
    ["dark", ".dark .startup {", "--border: oklch(0.285 0.03 var(--accent-hue));"],
  ])("carry the theme's %s value: %s %s", (_appearance, block, declaration) => {
    const start = page.indexOf(block);
    expect(page.slice(start, page.indexOf("}", start))).toContain(declaration);
  });
});
