import { useSyncExternalStore } from "react";

export type Appearance = "light" | "dark" | "system";

const KEY = "appearance";
const COOKIE_AGE_S = 31536000;
const APPEARANCES: readonly Appearance[] = ["light", "dark", "system"];

let current: Appearance = "system";
const listeners = new Set<() => void>();

const systemDark = () => window.matchMedia("(prefers-color-scheme: dark)");

function stored(): Appearance | null {
  const value = localStorage.getItem(KEY);
  return APPEARANCES.includes(value as Appearance) ? (value as Appearance) : null;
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
  if (stored() === null) store("system");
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
