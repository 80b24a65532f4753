// A search field that reports its text once typing pauses.
import { SearchIcon, XIcon } from "lucide-react";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { cn } from "@/lib/utils";
import { Input } from "./input";

export const SEARCH_SETTLE_MS = 250;

export function SearchBox({
  label,
  placeholder = "Search…",
  value,
  onChange,
  className,
}: {
  label: string;
  placeholder?: string;
  /** The text last reported; a change from outside (a cleared filter) replaces the field's text. */
  value: string;
  onChange: (text: string) => void;
  className?: string;
}) {
  const [text, setText] = useState(value);
  const reported = useRef(value);
  const report = useEffectEvent((settled: string) => onChange(settled));

  useEffect(() => {
    if (value !== reported.current) {
      reported.current = value;
      setText(value);
    }
  }, [value]);

  useEffect(() => {
    if (text === reported.current) return;
    const timer = window.setTimeout(() => {
      reported.current = text;
      report(text);
    }, SEARCH_SETTLE_MS);
    return () => window.clearTimeout(timer);
  }, [text]);

  return (
    <div className={cn("relative w-full max-w-sm", className)}>
      <SearchIcon aria-hidden="true" className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        type="search"
        value={text}
        placeholder={placeholder}
        aria-label={label}
        className="px-8"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Escape" && text !== "") {
            event.preventDefault();
            setText("");
          }
        }}
      />
      {text !== "" && (
        <button
          type="button"
          aria-label="Clear search"
          className="absolute top-1/2 right-2 -translate-y-1/2 rounded-sm p-0.5 text-muted-foreground hover:text-foreground"
          onClick={() => setText("")}
        >
          <XIcon className="size-4" />
        </button>
      )}
    </div>
  );
}
