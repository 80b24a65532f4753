import { CheckIcon, ChevronsUpDownIcon } from "lucide-react";
import { type KeyboardEvent, useEffect, useMemo, useRef, useState } from "react";
import { ErrorText } from "@/components/ui/alert";
import { Input } from "@/components/ui/input";
import { countWithNoun } from "@/lib/format";
import { usePager } from "@/lib/use-pager";
import { cn } from "@/lib/utils";
import { loadProjectsWithClips, type PickedProject, pickedLabel, pickerLine, uniqueProjects } from "./exports";

/** The projects that have clips, searched and paged; the first one is chosen by itself while none is. */
export function ProjectPicker({
  chosen,
  onChoose,
  disabled,
}: {
  chosen: PickedProject | null;
  onChoose: (project: PickedProject) => void;
  disabled: boolean;
}) {
  const { items, query, setQuery, failure, sentinel } = usePager<
    PickedProject,
    Awaited<ReturnType<typeof loadProjectsWithClips>>
  >(loadProjectsWithClips);
  const entries = useMemo(() => (items ? uniqueProjects(items) : null), [items]);
  const [open, setOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const whole = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);

  const first = entries?.[0];
  useEffect(() => {
    if (chosen === null && query === "" && first) onChoose(first);
  }, [chosen, query, first, onChoose]);

  const close = (refocus: boolean) => {
    setOpen(false);
    setQuery("");
    if (refocus) trigger.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const outside = (event: Event) => {
      if (!whole.current?.contains(event.target as Node)) close(false);
    };
    document.addEventListener("pointerdown", outside);
    document.addEventListener("focusin", outside);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("focusin", outside);
    };
  });

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const options = [...(list.current?.querySelectorAll<HTMLElement>("[role=option]") ?? [])];
    const at = options.indexOf(document.activeElement as HTMLElement);
    if (event.key === "Escape") {
      const searching = event.target instanceof HTMLInputElement && event.target.value !== "";
      if (searching) return;
      event.preventDefault();
      close(true);
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const next = event.key === "ArrowDown" ? Math.min(options.length - 1, at + 1) : Math.max(0, at - 1);
      options[next]?.focus();
    }
  };

  const line = pickerLine(entries, query);
  return (
    <div ref={whole} className="relative" onKeyDown={onKeyDown}>
      <button
        ref={trigger}
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={`Project: ${chosen ? pickedLabel(chosen) : "Choose a project"}`}
        disabled={disabled}
        onClick={() => (open ? close(false) : setOpen(true))}
        className="flex h-9 w-full items-center justify-between gap-2 rounded-md border border-input bg-transparent px-3 text-left text-sm shadow-xs disabled:cursor-not-allowed disabled:opacity-50"
      >
        <span className={cn("truncate", !chosen && "text-muted-foreground")}>
          {chosen ? pickedLabel(chosen) : "Choose a project"}
        </span>
        <ChevronsUpDownIcon aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
      </button>
      {open && (
        <div className="absolute z-20 mt-1 w-full space-y-2 rounded-md border bg-popover p-2 shadow-md">
          <Input
            type="search"
            autoFocus
            className="w-full"
            placeholder="Search projects…"
            aria-label="Search projects"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          <ul ref={list} role="listbox" aria-label="Projects" className="max-h-64 overflow-y-auto">
            {line && <li className="px-2 py-1.5 text-sm text-muted-foreground">{line}</li>}
            {entries?.map((project) => (
              <li
                key={project.id}
                role="option"
                tabIndex={-1}
                aria-selected={project.id === chosen?.id}
                onClick={() => {
                  onChoose(project);
                  close(true);
                }}
                onKeyDown={(event) => {
                  if (event.key !== "Enter" && event.key !== " ") return;
                  event.preventDefault();
                  onChoose(project);
                  close(true);
                }}
                className="flex cursor-pointer items-center justify-between gap-2 rounded-sm px-2 py-1.5 text-sm -outline-offset-2 hover:bg-accent focus:bg-accent"
              >
                <span className="truncate">{project.name}</span>
                <span className="flex shrink-0 items-center gap-1 text-xs text-muted-foreground">
                  {countWithNoun(project.clips, "clip")}
                  <CheckIcon aria-hidden="true" className={cn("size-4", project.id !== chosen?.id && "invisible")} />
                </span>
              </li>
            ))}
            <li ref={sentinel} aria-hidden="true" />
          </ul>
          {failure && <ErrorText>{failure}</ErrorText>}
        </div>
      )}
    </div>
  );
}
