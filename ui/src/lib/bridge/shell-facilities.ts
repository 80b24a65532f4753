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

/** The chosen paths; empty when the user cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string[]> {
  const answer = await invokeCommand<string | string[] | null>("plugin:dialog|open", { options });
  if (answer === null) return [];
  return Array.isArray(answer) ? answer : [answer];
}

export const openUrl = (url: string) => invokeCommand<null>("plugin:opener|open_url", { url });

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
}

/** Asks a question with a confirming and a cancelling button; true when confirmed. */
export const confirmDialog = (message: string, options: MessageOptions & { okLabel: string }) =>
  invokeCommand<boolean>("plugin:dialog|message", { message, ...options, cancelLabel: "Cancel" });

/** The system's alert for a plain message. */
export const alertDialog = (message: string, options: MessageOptions = {}) =>
  invokeCommand<boolean>("plugin:dialog|message", { message, ...options });

/** The version of the running program. */
export const appVersion = () => invokeCommand<string>("plugin:app|version");
