import { XIcon } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";

export const PAGE_REOPENED = "The window's page stopped and was opened again. Your work is saved.";

declare global {
  interface Window {
    /** Set by the window before the page's own scripts when it opened the page again after its process ended. */
    __QUESK_PAGE_REOPENED__?: boolean;
  }
}

/** Says, until it is put away, that the window opened this page again after its process ended. */
export function PageReopened() {
  const [shown, setShown] = useState(() => window.__QUESK_PAGE_REOPENED__ === true);
  if (!shown) return null;
  return (
    <div
      role="status"
      data-slot="page-reopened"
      className="fixed inset-x-0 top-0 z-[90] flex items-center justify-center gap-3 border-b border-warning/60 bg-card px-4 py-1.5 text-sm font-medium text-card-foreground shadow-sm"
    >
      <span>{PAGE_REOPENED}</span>
      <Button variant="ghost" size="icon-sm" aria-label="Dismiss" onClick={() => setShown(false)}>
        <XIcon />
      </Button>
    </div>
  );
}
