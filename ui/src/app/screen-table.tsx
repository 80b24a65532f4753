// Every screen of the program: its component, and the sidebar entry that
// counts as current while it shows. A new screen is one more row here.
import type { ComponentType } from "react";
import type { EntryName } from "@/layout/routes";
import { NO_ACCOUNT } from "@/lib/account";
import type { Screen, ScreenName, ScreenOf } from "@/navigation/screens";
import { EditRecordingScreen } from "@/screens/edit-recording/EditRecordingScreen";
import { EditorScreen } from "@/screens/editor/EditorScreen";
import { ExportsScreen } from "@/screens/exports/ExportsScreen";
import { HomeScreen } from "@/screens/home/HomeScreen";
import { MediaScreen } from "@/screens/media/MediaScreen";
import { NewProjectPlace } from "@/screens/new-project/NewProjectPlace";
import { ProjectScreen } from "@/screens/project/ProjectScreen";
import { ProjectsScreen } from "@/screens/projects/ProjectsScreen";
import { LocalSettings } from "@/screens/settings/LocalSettings";
import { TemplatePage } from "@/screens/templates/TemplatePage";
import { TemplatesScreen } from "@/screens/templates/TemplatesScreen";
import { BrandKitsScreen } from "@/screens/brand/BrandKitsScreen";
import { AnalyticsScreen } from "@/screens/analytics/AnalyticsScreen";

export interface Place<N extends ScreenName = ScreenName> {
  Component: ComponentType<{ screen: ScreenOf<N> }>;
  /** The sidebar entry that counts as current while the screen shows. */
  entry: EntryName;
  /** Shown on its own, without the sidebar and the header. */
  bare?: boolean;
}

export const SCREEN_TABLE: { [N in ScreenName]: Place<N> } = {
  home: { Component: () => <HomeScreen accountName={NO_ACCOUNT.name} />, entry: "home" },
  projects: { Component: ProjectsScreen, entry: "projects" },
  new: { Component: NewProjectPlace, entry: "projects" },
  "edit-recording": { Component: EditRecordingScreen, entry: "projects" },
  project: { Component: ProjectScreen, entry: "projects" },
  editor: { Component: EditorScreen, entry: "projects", bare: true },
  media: { Component: MediaScreen, entry: "media" },
  templates: { Component: TemplatesScreen, entry: "templates" },
  template: { Component: TemplatePage, entry: "templates" },
  brand: { Component: BrandKitsScreen, entry: "brand" },
  analytics: { Component: AnalyticsScreen, entry: "analytics" },
  exports: { Component: ExportsScreen, entry: "exports" },
  settings: { Component: LocalSettings, entry: "settings" },
};

/** The place of a screen, whose component takes the screen as it is. */
export function placeOf(screen: Screen): Omit<Place, "Component"> & { Component: ComponentType<{ screen: Screen }> } {
  // The table's type already ties each row's component to its own screen.
  return SCREEN_TABLE[screen.name] as unknown as ReturnType<typeof placeOf>;
}
