import { ConstructionIcon } from "lucide-react";
import type { ReactNode } from "react";

/** The place of a part of the program that is not built yet. */
export function NotBuilt({ sentence, children }: { sentence: string; children?: ReactNode }) {
  return (
    <div data-slot="not-built" className="flex flex-col items-center justify-center gap-4 px-6 py-24 text-center">
      <ConstructionIcon className="size-8 text-muted-foreground" aria-hidden="true" />
      <p className="max-w-md text-sm text-muted-foreground">{sentence}</p>
      {children}
    </div>
  );
}

/** A screen that only says it is not built yet. */
export function notBuiltScreen(sentence: string) {
  return function NotBuiltScreen() {
    return <NotBuilt sentence={sentence} />;
  };
}
