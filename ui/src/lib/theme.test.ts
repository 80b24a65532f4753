import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { DARK, setMedia } from "@/test/media";

// The theme module keeps its setting for the page's life: each case loads it anew.
async function freshTheme() {
  vi.resetModules();
  return import("./theme");
}

const root = document.documentElement;

beforeEach(() => {
  root.className = "";
  document.cookie = "appearance=; max-age=0; path=/";
  document.head.querySelector('meta[name="appearance"]')?.remove();
});

/** The setting the program serves in the page, as it kept it with the preferences. */
function serveKept(setting: string) {
  const meta = document.createElement("meta");
  meta.name = "appearance";
  meta.content = setting;
  document.head.append(meta);
}

describe("the theme", () => {
  it("stores the system setting with its cookie when none is stored, and follows a dark desktop", async () => {
    setMedia(DARK, true);
    const { initTheme } = await freshTheme();
    initTheme();
    expect(localStorage.getItem("appearance")).toBe("system");
    expect(document.cookie).toContain("appearance=system");
    expect(root.classList.contains("dark")).toBe(true);
    expect(root.style.colorScheme).toBe("dark");
  });

  it.each([
    ["system", true],
    ["light", false],
    ["dark", true],
  ])("with the setting %s, a desktop turning dark gives dark: %s", async (setting, dark) => {
    localStorage.setItem("appearance", setting);
    const { initTheme } = await freshTheme();
    initTheme();
    setMedia(DARK, true);
    expect(root.classList.contains("dark")).toBe(dark);
  });

  it.each([
    ["dark", "dark", true],
    ["light", "light", false],
    ["no such setting", "system", true],
  ])("with nothing stored in the page, the kept setting %s is drawn and stored as %s", async (served, setting, dark) => {
    setMedia(DARK, true);
    serveKept(served);
    const { initTheme } = await freshTheme();
    initTheme();
    expect(localStorage.getItem("appearance")).toBe(setting);
    expect(root.classList.contains("dark")).toBe(dark);
  });

  it("a setting stored in the page wins over the kept one", async () => {
    serveKept("dark");
    localStorage.setItem("appearance", "light");
    const { initTheme } = await freshTheme();
    initTheme();
    expect(root.classList.contains("dark")).toBe(false);
  });

  it("stores and applies a chosen setting, and keeps it with the preferences", async () => {
    const saved: unknown[] = [];
    installFakeBridge({ save_account_preferences: ({ changes }) => saved.push(changes) });
    const { initTheme, setAppearance } = await freshTheme();
    initTheme();
    setAppearance("dark");
    expect(localStorage.getItem("appearance")).toBe("dark");
    expect(document.cookie).toContain("appearance=dark");
    expect(root.classList.contains("dark")).toBe(true);
    setAppearance("light");
    expect(root.classList.contains("dark")).toBe(false);
    expect(root.style.colorScheme).toBe("light");
    expect(saved).toEqual([{ theme: "dark" }, { theme: "light" }]);
  });
});
