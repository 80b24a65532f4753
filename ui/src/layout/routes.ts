import type { Screen } from "@/navigation/screens";
import { SERVICE_ADDRESS } from "@/lib/config";

export type Route =
  | { name: "home" }
  | { name: "projects" }
  | { name: "media" }
  | { name: "project"; id: string }
  | { name: "new-project"; editing?: boolean }
  | { name: "editor"; projectId: string; rank: number }
  | { name: "templates" }
  | { name: "template"; id: string }
  | { name: "brand" }
  | { name: "analytics" }
  | { name: "exports" }
  | { name: "export-settings" }
  | { name: "storage" }
  | { name: "settings"; tab?: string }
  | { name: "posting" }
  | { name: "support"; id?: string }
  | { name: "help" };

/** Where a route leads: one of the root's screens, or a page of the service in the browser. */
export function routeTarget(route: Route): { screen: Screen } | { browser: string } {
  switch (route.name) {
    case "project":
    case "template":
      return { screen: { name: route.name, id: route.id } };
    case "new-project":
      return { screen: route.editing ? { name: "edit-recording" } : { name: "new" } };
    case "editor":
      return { screen: { name: "editor", id: route.projectId, rank: route.rank } };
    case "export-settings":
      return { screen: { name: "exports" } };
    case "storage":
      return { screen: { name: "settings", tab: "storage" } };
    case "settings":
      return { screen: { name: "settings", tab: route.tab } };
    case "posting":
      return { browser: `${SERVICE_ADDRESS}/settings/social` };
    case "support":
      return { browser: route.id ? `${SERVICE_ADDRESS}/support/${route.id}` : `${SERVICE_ADDRESS}/support` };
    case "help":
      return { browser: `${SERVICE_ADDRESS}/help` };
    default:
      return { screen: { name: route.name } };
  }
}

/** The name of a sidebar entry: the route it leads to. */
export type EntryName = Route["name"];
