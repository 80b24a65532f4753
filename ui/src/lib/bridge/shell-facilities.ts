// The shell's own facilities (dialogs, the browser opener), reached through
// the command route under their reserved names.
import { invokeCommand } from "./ipc";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: FileFilter[];
  multiple?: boolean;
  directory?: boolean;
}

/** Where the page is shown and who shows its dialogs. */
export interface Facilities {
  /** The program shows the page in a window of its own. */
  window: boolean;
  /** The program has no dialog to show: the page shows its own chooser. */
  page_chooses: boolean;
  /** The page is in a browser, which asks the page's questions. */
  page_asks: boolean;
}

export const shellFacilities = () => invokeCommand<Facilities>("plugin:app|facilities");

/** Whether the browser asks the page's questions; a program that cannot say has its own dialogs. */
const pageAsks = () =>
  shellFacilities().then(
    (facilities) => facilities.page_asks,
    () => false,
  );

/** The page's own chooser, while one is mounted. */
export type PageChooser = (options: OpenDialogOptions) => Promise<string[]>;
let pageChooser: PageChooser | null = null;

export function setPageChooser(chooser: PageChooser | null) {
  pageChooser = chooser;
}

export interface ChooserEntry {
  name: string;
  folder: boolean;
}

export interface FolderListing {
  path: string;
  parent: string | null;
  home: string;
  entries: ChooserEntry[];
}

/** The entries a dialog would offer in `path` (the home folder when null). */
export const listFolder = (path: string | null, options: OpenDialogOptions) =>
  invokeCommand<FolderListing>("plugin:dialog|list", { path, options });

/** The chosen paths after the checks a dialog's answer passes; rejects with the reason. */
export const checkChosen = (paths: string[], options: OpenDialogOptions) =>
  invokeCommand<string[]>("plugin:dialog|check", { paths, options });

/** The chosen paths; empty when the user cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string[]> {
  if (pageChooser && (await shellFacilities()).page_chooses) return pageChooser(options);
  const answer = await invokeCommand<string | string[] | null>("plugin:dialog|open", { options });
  if (answer === null) return [];
  return Array.isArray(answer) ? answer : [answer];
}

/** The files just dropped on the window, after the checks a chooser's answer passes; rejects with the reason. */
export const droppedFiles = (options: OpenDialogOptions) => invokeCommand<string[]>("plugin:window|dropped", { options });

export const openUrl = (url: string) => invokeCommand<null>("plugin:opener|open_url", { url });

/**
 * Opens a web page: a new tab when the page is in a browser, the system's browser from the program's
 * window. Resolves false when neither could, for the page to show the address instead.
 */
export async function openWebPage(url: string): Promise<boolean> {
  const facilities = await shellFacilities().catch(() => null);
  if (facilities?.window) {
    return openUrl(url).then(
      () => true,
      (failure) => {
        console.warn("the browser could not be opened:", failure);
        return false;
      },
    );
  }
  const tab = window.open(url, "_blank");
  if (!tab) return false;
  // The service's page gets no hold on this one.
  tab.opener = null;
  return true;
}

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
}

/** Asks a question with a confirming and a cancelling button; true when confirmed. */
export async function confirmDialog(message: string, options: MessageOptions & { okLabel: string }): Promise<boolean> {
  // Outside the program's window, the browser asks.
  if (await pageAsks()) return window.confirm(message);
  return invokeCommand<boolean>("plugin:dialog|message", { message, ...options, cancelLabel: "Cancel" });
}

/** The system's alert for a plain message. */
export async function alertDialog(message: string, options: MessageOptions = {}): Promise<boolean> {
  if (await pageAsks()) {
    window.alert(message);
    return true;
  }
  return invokeCommand<boolean>("plugin:dialog|message", { message, ...options });
}

/** The version of the running program. */
export const appVersion = () => invokeCommand<string>("plugin:app|version");
