// Each screen's own address in the page (after "#"), so that a reload or the
// browser's Back comes back to it. What a screen was handed only in passing
// (a new project's options, a template to edit) is not part of its address.
import type { Screen } from "@/navigation/screens";

const PLAIN = new Set(["home", "projects", "new", "edit-recording", "media", "templates", "brand", "analytics", "exports", "settings"]);
// Ids as the program writes them; anything else is not looked up.
const ID = /^[\w-]{1,100}$/;

export function screenAddress(screen: Screen): string {
  switch (screen.name) {
    case "home":
      return "#/";
    case "project":
    case "template":
      return `#/${screen.name}/${screen.id}`;
    case "editor":
      return `#/editor/${screen.id}/${screen.rank}`;
    case "settings":
      return screen.tab ? `#/settings/${encodeURIComponent(screen.tab)}` : "#/settings";
    default:
      return `#/${screen.name}`;
  }
}

/** The screen an address names; null for one that names none. */
export function screenAt(address: string): Screen | null {
  const [name = "", ...rest] = address.replace(/^#?\/?/, "").split("/");
  if (name === "") return rest.length === 0 ? { name: "home" } : null;
  if (rest.length === 0) return PLAIN.has(name) ? ({ name } as Screen) : null;
  const [id, rank] = rest;
  if ((name === "project" || name === "template") && rest.length === 1 && ID.test(id)) return { name, id };
  if (name === "editor" && rest.length === 2 && ID.test(id) && /^\d{1,9}$/.test(rank)) return { name, id, rank: Number(rank) };
  if (name === "settings" && rest.length === 1 && id !== "") {
    try {
      return { name, tab: decodeURIComponent(id) };
    } catch {
      return null;
    }
  }
  return null;
}
