import type { CSSProperties } from "react";
import { Toaster as Sonner } from "sonner";
import { useAppearance } from "@/lib/theme";

export function Toaster() {
  const { setting } = useAppearance();
  return (
    <Sonner
      theme={setting}
      position="bottom-right"
      className="toaster group"
      style={
        {
          "--normal-bg": "var(--popover)",
          "--normal-text": "var(--popover-foreground)",
          "--normal-border": "var(--border)",
        } as CSSProperties
      }
    />
  );
}
