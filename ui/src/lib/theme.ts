import { useSyncExternalStore } from "react";
import { saveAccountPreferences } from "@/lib/bridge/commands";

export type Appearance = "light" | "dark" | "system";

const KEY = "appearance";
const COOKIE_AGE_S = 31536000;
const APPEARANCES: readonly Appearance[] = ["light", "dark", "system"];

let current: Appearance = "system";
const listeners = new Set<() => void>();

const systemDark = () => window.matchMedia("(prefers-color-scheme: dark)");

const known = (value: string | null | undefined) => (APPEARANCES.includes(value as Appearance) ? (value as Appearance) : null);

function stored(): Appearance | null {
  return known(localStorage.getItem(KEY));
}

/** The setting the program kept with its preferences, which it serves in the page: the window keeps no storage between starts. */
function kept(): Appearance | null {
  return known(document.querySelector('meta[name="appearance"]')?.getAttribute("content"));
}

function store(value: Appearance) {
  localStorage.setItem(KEY, value);
  document.cookie = `${KEY}=${value};path=/;max-age=${COOKIE_AGE_S};SameSite=Lax`;
}

export function resolveAppearance(setting: Appearance, prefersDark: boolean): "light" | "dark" {
  return setting === "dark" || (setting === "system" && prefersDark) ? "dark" : "light";
}

function apply() {
  const resolved = resolveAppearance(current, systemDark().matches);
  const root = document.documentElement;
  root.classList.toggle("dark", resolved === "dark");
  root.style.colorScheme = resolved;
}

function tell() {
  for (const listener of listeners) listener();
}

export function initTheme() {
  if (stored() === null) store(kept() ?? "system");
  current = stored() ?? "system";
  apply();
  // The resolved appearance of "system" follows the desktop.
  systemDark().addEventListener("change", () => {
    apply();
    tell();
  });
}

export function setAppearance(value: Appearance) {
  current = value;
  store(value);
  apply();
  tell();
  // Kept with the preferences for the next start; a failure leaves this page's choice in place.
  saveAccountPreferences({ theme: value }).catch(() => undefined);
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useAppearance() {
  const setting = useSyncExternalStore(subscribe, () => current);
  const resolved = useSyncExternalStore(subscribe, () => resolveAppearance(current, systemDark().matches));
  return { setting, resolved, setAppearance };
}
