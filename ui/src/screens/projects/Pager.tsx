import { Button } from "@/components/ui/button";
import { countWithNoun } from "@/lib/format";
import { PER_PAGE } from "./use-projects-query";

/** The page on screen and its row numbers; an asked page beyond the last shows the last. */
export function pageWindow(asked: number, total: number, rows: number) {
  const pages = Math.max(1, Math.ceil(total / PER_PAGE));
  const page = Math.min(asked, pages - 1);
  const first = rows === 0 ? 0 : page * PER_PAGE + 1;
  return { pages, page, first, last: rows === 0 ? 0 : first + rows - 1 };
}

/** Which projects are shown of how many, with the way to newer and older ones; nothing when all fit on one page. */
export function Pager({
  asked,
  total,
  rows,
  onPage,
}: {
  asked: number;
  total: number;
  rows: number;
  onPage: (page: number) => void;
}) {
  const shown = pageWindow(asked, total, rows);
  if (shown.pages <= 1) return null;
  return (
    <nav aria-label="Pages" className="mt-4 flex flex-wrap items-center justify-between gap-2 text-sm">
      <span className="text-muted-foreground">
        Showing {shown.first} to {shown.last} of {countWithNoun(total, "project")}
      </span>
      <span className="flex gap-2">
        <Button size="sm" variant="outline" disabled={shown.page === 0} onClick={() => onPage(shown.page - 1)}>
          Newer
        </Button>
        <Button size="sm" variant="outline" disabled={shown.page >= shown.pages - 1} onClick={() => onPage(shown.page + 1)}>
          Older
        </Button>
      </span>
    </nav>
  );
}
