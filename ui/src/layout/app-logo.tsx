import { cn } from "../lib/utils";

// The two parts of the mark; the tail is the part that slides in on the startup screen.
export const QUESK_MARK_PATH = {
  viewBox: "5 7.5 54 54",
  body: "M30 13a21 21 0 1 0 0 42a21 21 0 1 0 0-42Zm0 10a11 11 0 1 1 0 22a11 11 0 1 1 0-22Z",
  tail: "M39.5 46.5l7-7 10 10a2.5 2.5 0 0 1 0 3.5l-3.5 3.5a2.5 2.5 0 0 1-3.5 0Z",
} as const;

export function AppMark({ className }: { className?: string }) {
  return (
    <svg viewBox={QUESK_MARK_PATH.viewBox} aria-hidden="true" className={cn("size-8 shrink-0", className)}>
      <path d={QUESK_MARK_PATH.body} fill="currentColor" fillRule="evenodd" />
      <path d={QUESK_MARK_PATH.tail} fill="currentColor" />
    </svg>
  );
}
