import { ArrowLeftIcon, Redo2Icon, Undo2Icon } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Progress } from "@/components/ui/progress";
import { Spinner } from "@/components/ui/spinner";
import { ExportSelectionButton } from "./ExportSelectionButton";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { historyLabel, historyRefusal, renderRefusal, SAVE_TEXTS, scoreBadge } from "./frame-texts";

/** Back, the clip's name, where saving stands, undo and redo, and Render. */
export function EditorHeader() {
  const { store, platform } = useEditor();
  const snapshot = useSnapshot();
  const badge = scoreBadge(snapshot.document);
  const refusal = renderRefusal(snapshot);
  const rendering = snapshot.busy === "rendering";
  return (
    <header className="flex flex-wrap items-center gap-2 border-b px-3 py-2">
      <Button
        variant="ghost"
        size="sm"
        onClick={() => {
          // The pending change goes out now; its landing is not waited for.
          store.flush();
          platform.leave();
        }}
      >
        <ArrowLeftIcon />
        Back
      </Button>
      {/* The clip's name is what this screen is about: its heading, where a screen change puts the focus. */}
      <h1 className="min-w-0 text-base">
        <TitleEdit />
      </h1>
      {badge && (
        <Badge variant={badge.strong ? "brand" : "outline"} aria-label={badge.text === "Your video" ? undefined : "Score"}>
          {badge.text}
        </Badge>
      )}
      {snapshot.deriving && <span className="text-xs text-muted-foreground">Working out what that change means.</span>}
      <div className="ml-auto flex items-center gap-1">
        <SaveState />
        {(["Undo", "Redo"] as const).map((verb) => {
          const undo = verb === "Undo";
          const reason = historyRefusal(snapshot, undo ? snapshot.canUndo : snapshot.canRedo, undo ? "undo" : "redo");
          const label = historyLabel(verb, undo ? snapshot.undoing : snapshot.redoing);
          return (
            <Button
              key={verb}
              variant="ghost"
              size="icon-sm"
              aria-label={label}
              title={reason ?? label}
              disabled={reason !== null}
              onClick={() => (undo ? store.undo() : store.redo())}
            >
              {undo ? <Undo2Icon /> : <Redo2Icon />}
            </Button>
          );
        })}
        <div className="flex flex-col items-stretch gap-1">
          <Button size="sm" disabled={refusal !== null} title={refusal ?? undefined} onClick={() => void store.render()}>
            {rendering && <Spinner />}
            {rendering ? `Rendering ${Math.round((snapshot.renderProgress ?? 0) * 100)}%` : "Render"}
          </Button>
          {rendering && snapshot.renderProgress !== null && (
            <Progress value={snapshot.renderProgress} label="How far the render has got" className="h-1" />
          )}
        </div>
        <ExportSelectionButton />
      </div>
    </header>
  );
}

/** The clip's title, edited in place; leaving the field or Enter keeps it, Escape does not. */
function TitleEdit() {
  const { store } = useEditor();
  const { view } = useSnapshot();
  const [draft, setDraft] = useState<string | null>(null);
  const shown = view.clip.title || `Clip ${view.clip.rank}`;
  const keep = () => {
    if (draft === null) return;
    setDraft(null);
    store.run({
      kind: "wording",
      title: draft.trim() === "" ? null : draft,
      description: view.clip.description,
      hashtags: view.clip.hashtags,
    });
  };
  if (draft === null) {
    return (
      <button
        type="button"
        className="max-w-full min-w-0 truncate rounded px-1 text-left font-medium hover:bg-accent"
        title="Rename the clip"
        onClick={() => setDraft(view.clip.title ?? "")}
      >
        {shown}
      </button>
    );
  }
  return (
    <Input
      autoFocus
      aria-label="Clip title"
      className="h-8 w-64"
      value={draft}
      placeholder={`Clip ${view.clip.rank}`}
      onChange={(event) => setDraft(event.target.value)}
      onBlur={keep}
      onKeyDown={(event) => {
        if (event.key === "Enter") keep();
        if (event.key === "Escape") setDraft(null);
      }}
    />
  );
}

/** Where saving stands; a failed or offline save is a button that sends again. */
function SaveState() {
  const { store } = useEditor();
  const { save, failure } = useSnapshot();
  const text = SAVE_TEXTS[save];
  if (save === "failed" || save === "offline") {
    return (
      <Button
        variant="outline"
        size="sm"
        className="border-destructive text-destructive"
        title={failure ?? undefined}
        onClick={() => store.flush()}
      >
        {text}
      </Button>
    );
  }
  // A conflict is answered in its banner; nothing is sent until then.
  return (
    <span
      role="status"
      className={save === "conflict" ? "px-2 text-xs font-medium text-warning" : "px-2 text-xs text-muted-foreground"}
      title={failure ?? undefined}
    >
      {text}
    </span>
  );
}
