import { createContext, useContext } from "react";
import type { Capabilities } from "./bridge/types";

export const CapabilitiesContext = createContext<Capabilities | null>(null);

export function useCapabilities(): Capabilities {
  const capabilities = useContext(CapabilitiesContext);
  if (!capabilities) throw new Error("The edition's capabilities are read before they are known.");
  return capabilities;
}
