import { beforeEach, describe, expect, it, vi } from "vitest";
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
});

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

  it("stores and applies a chosen setting", async () => {
    const { initTheme, setAppearance } = await freshTheme();
    initTheme();
    setAppearance("dark");
    expect(localStorage.getItem("appearance")).toBe("dark");
    expect(document.cookie).toContain("appearance=dark");
    expect(root.classList.contains("dark")).toBe(true);
    setAppearance("light");
    expect(root.classList.contains("dark")).toBe(false);
    expect(root.style.colorScheme).toBe("light");
  });
});
