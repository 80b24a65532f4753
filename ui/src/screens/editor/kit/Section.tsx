import type { ReactNode } from "react";

/** One titled part of a tool panel; in a row, its fields stand side by side, as under the timeline's toolbar. */
export function Section({ title, children, inRow = false }: { title: string; children: ReactNode; inRow?: boolean }) {
  return (
    <section
      aria-label={title}
      className={
        inRow
          ? "flex h-full items-start gap-4 overflow-x-auto px-3 py-2 [scrollbar-width:thin] [&>*]:shrink-0 [&>*:not(h3)]:min-w-44"
          : "flex flex-col gap-2 border-b px-3 py-3"
      }
    >
      <h3 className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">{title}</h3>
      {children}
    </section>
  );
}
