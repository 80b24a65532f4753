import { createContext, type ReactNode, useContext } from "react";
import type { Screen } from "./screens";

/** Shows another screen; there is no router, only the one current screen. */
export type Navigate = (screen: Screen) => void;

const NavigationContext = createContext<Navigate | null>(null);

export function NavigationProvider({ navigate, children }: { navigate: Navigate; children: ReactNode }) {
  return <NavigationContext.Provider value={navigate}>{children}</NavigationContext.Provider>;
}

export function useNavigate(): Navigate {
  const navigate = useContext(NavigationContext);
  if (!navigate) throw new Error("A screen navigated from outside a NavigationProvider.");
  return navigate;
}
