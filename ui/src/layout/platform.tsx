import { createContext, type ReactNode, useContext, useMemo } from "react";
import { toast } from "sonner";
import type { Screen } from "@/navigation/screens";
import { useCapabilities } from "@/lib/capabilities";
import { SERVICE_ADDRESS } from "@/lib/config";
import { openDialog, openUrl } from "@/lib/bridge/shell-facilities";
import { type EntryName, type Route, routeTarget } from "./routes";

export interface PickedFile {
  name: string;
  file: null;
  path: string;
}

export interface ShellPlatform {
  resolve(route: Route): { href: null; go: () => void };
  isCurrent(route: Route): boolean;
  pickFiles(ask: { accept: { name: string; extensions: string[] }; multiple?: boolean; title?: string }): Promise<PickedFile[]>;
  openExternal(address: string): Promise<unknown>;
  copy(text: string): Promise<void>;
  notify(notice: { type: "success" | "error" | "info" | "warning"; message: string }): void;
  capabilities: {
    cloudServices: boolean;
    localQueue: true;
    localDisk: true;
    posting: false;
    pairing: false;
    revealsFiles: true;
  };
  offers?: (route: Route) => boolean;
}

const PlatformContext = createContext<ShellPlatform | null>(null);

export function useShellPlatform(): ShellPlatform {
  const platform = useContext(PlatformContext);
  if (!platform) throw new Error("A shared component was rendered outside a ShellPlatformProvider.");
  return platform;
}

const lastPart = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

function openExternal(address: string) {
  return openUrl(address.startsWith("http") ? address : `${SERVICE_ADDRESS}${address}`);
}

export function ShellPlatformProvider({
  entry,
  navigate,
  children,
}: {
  /** The sidebar entry that counts as current. */
  entry: EntryName;
  navigate: (screen: Screen) => void;
  children: ReactNode;
}) {
  const { account_sync } = useCapabilities();
  const platform = useMemo<ShellPlatform>(
    () => ({
      resolve: (route) => ({
        href: null,
        go: () => {
          const target = routeTarget(route);
          if ("screen" in target) navigate(target.screen);
          else openUrl(target.browser).catch((failure) => toast.error(String(failure)));
        },
      }),
      isCurrent: (route) => route.name === entry,
      pickFiles: async ({ accept, multiple = false, title }) => {
        const paths = await openDialog({ title, multiple, filters: [{ name: accept.name, extensions: accept.extensions }] });
        return paths.map((path) => ({ name: lastPart(path), file: null, path }));
      },
      openExternal,
      copy: (text) => navigator.clipboard.writeText(text),
      notify: ({ type, message }) => toast[type](message),
      capabilities: {
        cloudServices: account_sync,
        localQueue: true,
        localDisk: true,
        posting: false,
        pairing: false,
        revealsFiles: true,
      },
    }),
    [entry, navigate, account_sync],
  );
  return <PlatformContext.Provider value={platform}>{children}</PlatformContext.Provider>;
}
