import { FileVideoIcon, FolderIcon, LayoutTemplateIcon, type LucideIcon } from "lucide-react";
import { type KeyboardEvent, useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Spinner } from "@/components/ui/spinner";
import { cn } from "@/lib/utils";
import type { Route } from "./routes";
import { type SearchResult, useSearch } from "./search";

const GROUPS: { kind: SearchResult["kind"]; title: string; icon: LucideIcon }[] = [
  { kind: "project", title: "Projects", icon: FolderIcon },
  { kind: "clip", title: "Clips", icon: FileVideoIcon },
  { kind: "template", title: "Templates", icon: LayoutTemplateIcon },
];

export function SearchDialog({
  open,
  onOpenChange,
  onGo,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onGo: (route: Route) => void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="top-[12%] translate-y-0 gap-0 p-0 sm:max-w-xl" showCloseButton={false}>
        <DialogTitle className="sr-only">Search</DialogTitle>
        <DialogDescription className="sr-only">Find a project, a clip or a template by name.</DialogDescription>
        <SearchBody
          onGo={(route) => {
            onOpenChange(false);
            onGo(route);
          }}
        />
      </DialogContent>
    </Dialog>
  );
}

function SearchBody({ onGo }: { onGo: (route: Route) => void }) {
  const [text, setText] = useState("");
  const { short, running, results, answered } = useSearch(text);
  // The highlight belongs to one answer: a new answer starts it again at the top.
  const [marked, setMarked] = useState({ answer: answered, at: 0 });
  const highlight = marked.answer === answered ? marked.at : 0;
  const setHighlight = (at: number) => setMarked({ answer: answered, at });

  // Results are grouped by kind; the highlight moves over them in that order.
  const ordered = GROUPS.flatMap((group) => results.filter((result) => result.kind === group.kind));

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const count = ordered.length;
    if (event.key === "ArrowDown" && count) {
      event.preventDefault();
      setHighlight((highlight + 1) % count);
    } else if (event.key === "ArrowUp" && count) {
      event.preventDefault();
      setHighlight((highlight - 1 + count) % count);
    } else if (event.key === "Enter" && count) {
      event.preventDefault();
      onGo((ordered[highlight] ?? ordered[0]).route);
    }
  };

  let position = 0;
  return (
    <div>
      <div className="flex items-center gap-2 border-b px-4">
        <input
          autoFocus
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          placeholder="Search projects, clips, templates…"
          aria-label="Search"
          role="combobox"
          aria-expanded={ordered.length > 0}
          aria-controls="search-results"
          className="h-12 w-full bg-transparent text-sm outline-none placeholder:text-muted-foreground"
        />
        {running && <Spinner className="text-muted-foreground" />}
      </div>
      <div className="max-h-[min(24rem,60vh)] overflow-y-auto p-2">
        {short ? (
          <p className="px-2 py-6 text-center text-sm text-muted-foreground">Type at least two characters.</p>
        ) : ordered.length === 0 ? (
          !running && <p className="px-2 py-6 text-center text-sm text-muted-foreground">Nothing matches “{text.trim()}”.</p>
        ) : (
          <div id="search-results" role="listbox" aria-label="Results">
            {GROUPS.map(({ kind, title, icon: Icon }) => {
              const members = ordered.filter((result) => result.kind === kind);
              if (!members.length) return null;
              return (
                <div key={kind} role="group" aria-label={title} className="mb-2">
                  <p className="px-2 py-1 text-xs font-medium text-muted-foreground">{title}</p>
                  {members.map((result) => {
                    const at = position++;
                    return (
                      <div
                        key={`${kind}-${result.id}`}
                        role="option"
                        aria-selected={at === highlight}
                        onMouseMove={() => setHighlight(at)}
                        onClick={() => onGo(result.route)}
                        className={cn(
                          "flex cursor-pointer items-center gap-3 rounded-md px-2 py-2 text-sm",
                          at === highlight && "bg-accent text-accent-foreground",
                        )}
                      >
                        <Icon className="size-4 shrink-0 text-muted-foreground" />
                        <span className="min-w-0 flex-1 truncate">{result.title}</span>
                        {result.caption && <span className="truncate text-xs text-muted-foreground">{result.caption}</span>}
                      </div>
                    );
                  })}
                </div>
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}
