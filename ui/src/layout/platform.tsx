import { createContext, type ReactNode, useContext, useMemo, useState } from "react";
import { toast } from "sonner";
import type { Screen } from "@/navigation/screens";
import { useCapabilities } from "@/lib/capabilities";
import { SERVICE_ADDRESS } from "@/lib/config";
import { AddressDialog } from "@/components/address-dialog";
import { openDialog, openWebPage } from "@/lib/bridge/shell-facilities";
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
  // The address of a page that could not be opened, shown for the user to copy.
  const [unopened, setUnopened] = useState<string | null>(null);
  const platform = useMemo<ShellPlatform>(() => {
    const openPage = async (address: string) => {
      if (!(await openWebPage(address))) setUnopened(address);
    };
    return {
      resolve: (route) => ({
        href: null,
        go: () => {
          const target = routeTarget(route);
          if ("screen" in target) navigate(target.screen);
          else void openPage(target.browser);
        },
      }),
      isCurrent: (route) => route.name === entry,
      pickFiles: async ({ accept, multiple = false, title }) => {
        const paths = await openDialog({ title, multiple, filters: [{ name: accept.name, extensions: accept.extensions }] });
        return paths.map((path) => ({ name: lastPart(path), file: null, path }));
      },
      openExternal: (address) => openPage(address.startsWith("http") ? address : `${SERVICE_ADDRESS}${address}`),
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
    };
  }, [entry, navigate, account_sync]);
  return (
    <PlatformContext.Provider value={platform}>
      {children}
      <AddressDialog address={unopened} onClose={() => setUnopened(null)} />
    </PlatformContext.Provider>
  );
}
