import type { JsonObject } from "@/lib/bridge/types";

/** The one current screen of the root; there is no router. Each has its place in the screen table. */
export type Screen =
  | { name: "home" }
  | { name: "projects" }
  | { name: "new"; options?: JsonObject }
  | { name: "edit-recording" }
  | { name: "project"; id: string }
  | { name: "editor"; id: string; rank: number }
  | { name: "media" }
  | { name: "templates"; edit?: JsonObject; duplicate?: JsonObject }
  | { name: "template"; id: string }
  | { name: "brand" }
  | { name: "analytics" }
  | { name: "exports" }
  | { name: "settings"; tab?: string };

export type ScreenName = Screen["name"];

/** The screen of one name, with its own members. */
export type ScreenOf<N extends ScreenName> = Extract<Screen, { name: N }>;
