// A line of text retyped where it stands on the stage, in its own look: Enter keeps the words
// (Shift+Enter starts a new line), leaving the field keeps them too, Escape leaves them as they were.
import { useEffect, useRef, useState } from "react";
import { useKeptIfRemoved } from "../kit/use-kept-if-removed";

export interface TextEditFieldProps {
  text: string;
  /** The words typed, or null when the line stays as it was. */
  onDone: (typed: string | null) => void;
}

export function TextEditField({ text, onDone }: TextEditFieldProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const [typed, setTyped] = useState(text);
  // Escape and Enter end the field before it loses focus; leaving it then says nothing more.
  const done = useRef(false);
  const finish = (kept: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(kept);
  };
  useKeptIfRemoved(text, typed, () => done.current, finish);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  return (
    <textarea
      ref={field}
      aria-label="What the text says"
      data-slot="text-edit"
      value={typed}
      rows={Math.max(1, typed.split("\n").length)}
      className="w-full resize-none overflow-hidden rounded-sm bg-black/30 p-0 outline outline-2 outline-sky-400 select-text"
      style={{
        font: "inherit",
        color: "inherit",
        letterSpacing: "inherit",
        textAlign: "inherit",
        textTransform: "inherit",
        textShadow: "inherit",
        lineHeight: "inherit",
      }}
      onChange={(event) => setTyped(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.preventDefault();
          finish(null);
        } else if (event.key === "Enter" && !event.shiftKey) {
          event.preventDefault();
          finish(typed);
        }
      }}
      onBlur={() => finish(typed)}
      // The stage's own presses and double clicks (selecting, framing by hand) stay outside the field.
      onPointerDown={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
    />
  );
}
