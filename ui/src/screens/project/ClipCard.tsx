import { ChevronLeftIcon, ChevronRightIcon, PencilLineIcon, ThumbsDownIcon, ThumbsUpIcon } from "lucide-react";
import { type ComponentType, type KeyboardEvent, type ReactNode, useEffect, useId, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import type { View } from "@/components/view-toggle";
import type { ClipVerdict } from "@/lib/bridge/types";
import { takePlayerKey } from "@/lib/player-keys";
import { cn } from "@/lib/utils";
import {
  type ClipShapeView,
  displayName,
  fallbackSentence,
  hasExplanation,
  layoutLabel,
  leftOut,
  renamed,
  scoreBadge,
  shapeAfter,
  shownIndex,
  timesLine,
  verdictTip,
  recogniserLabel,
} from "./clip-card";
import { Tip } from "./Tip";

const VERDICTS: { verdict: ClipVerdict; label: string; Icon: typeof ThumbsUpIcon }[] = [
  { verdict: "approved", label: "Would post", Icon: ThumbsUpIcon },
  { verdict: "rejected", label: "Would not", Icon: ThumbsDownIcon },
];

export interface CardAction {
  id: string;
  label: string;
  icon?: ReactNode;
  onSelect?: () => void;
  /** A control of its own in place of the button. */
  render?: ComponentType;
  disabled?: boolean;
  /** Why the action is disabled. */
  hint?: string;
}

export interface ClipCardProps {
  shapes: ClipShapeView[];
  named: boolean;
  joined: number | null;
  layout?: View;
  videoUrlFor: (shape: ClipShapeView) => string | null;
  coverUrlFor: (shape: ClipShapeView) => string | null;
  onVerdict: (shape: ClipShapeView, verdict: ClipVerdict) => void;
  /** Without it the clip cannot be renamed. */
  onRename?: (shape: ClipShapeView, title: string | null) => Promise<void>;
  actions: (shape: ClipShapeView) => CardAction[];
  footer?: (shape: ClipShapeView) => ReactNode;
}

/** One moment: the shape shown, what it says, why it was chosen and what can be done with it. */
export function ClipCard({
  shapes,
  named,
  joined,
  layout = "grid",
  videoUrlFor,
  coverUrlFor,
  onVerdict,
  onRename,
  actions,
  footer,
}: ClipCardProps) {
  const [index, setIndex] = useState(0);
  const [explained, setExplained] = useState(false);
  const explanationId = useId();
  const shape = shapes[shownIndex(index, shapes.length)];
  const name = displayName(shape);
  const badge = scoreBadge(shape, named, joined);
  const explainable = hasExplanation(shape, joined);
  const badgeClass = cn(
    "rounded-full px-2 py-0.5 font-medium tabular-nums",
    badge.high ? "bg-primary text-primary-foreground" : "bg-muted text-foreground",
  );
  const fallback = fallbackSentence(shape);
  const shown = actions(shape).filter((action) => action.onSelect || action.render);

  return (
    <article
      id={`clip-${shape.rank}`}
      data-slot="clip-card"
      aria-label={name}
      className={cn("flex gap-4 rounded-lg border bg-card p-3", layout === "grid" ? "flex-col" : "flex-col sm:flex-row")}
    >
      <div className="min-w-0 flex-1 space-y-3">
        <NameRow key={shape.id} shape={shape} onRename={onRename} />
        <div className="flex flex-wrap items-center gap-2 px-1 text-xs text-muted-foreground">
          {explainable ? (
            <button
              type="button"
              aria-label={`${badge.text}, why this clip was chosen`}
              aria-expanded={explained}
              aria-controls={explanationId}
              onClick={() => setExplained((was) => !was)}
              className={badgeClass}
            >
              {badge.text}
            </button>
          ) : (
            <span className={badgeClass}>{badge.text}</span>
          )}
          <span className="tabular-nums">{timesLine(shape)}</span>
        </div>
        {shape.excerpt.trim() && <p className="line-clamp-3 px-1 text-sm">{shape.excerpt}</p>}
        {explained && explainable && <Explanation id={explanationId} shape={shape} joined={joined} />}
        {fallback && <p className="px-1 text-sm text-muted-foreground">{fallback}</p>}
        {shape.warnings.length > 0 && (
          <ul aria-label="Warnings" className="space-y-1 px-1 text-sm text-warning">
            {shape.warnings.map((warning) => (
              <li key={warning}>! {warning}</li>
            ))}
          </ul>
        )}
        <div className="flex flex-wrap items-center justify-between gap-2">
          <div className="flex gap-2">
            {VERDICTS.map(({ verdict, label, Icon }) => (
              <Tip key={verdict} text={verdictTip(label, shapes.length)}>
                <Button
                  size="sm"
                  variant={shape.verdict === verdict ? "default" : "outline"}
                  aria-pressed={shape.verdict === verdict}
                  onClick={() => onVerdict(shape, verdict)}
                >
                  <Icon /> {label}
                </Button>
              </Tip>
            ))}
          </div>
          <div className="flex gap-1">
            {shown.map((action) => (
              <CardActionButton key={action.id} action={action} />
            ))}
          </div>
        </div>
        {footer?.(shape)}
      </div>
      {/* Shown first, reached last: the card's own controls come before the player's many stops. */}
      <ShapeMedia
        name={name}
        shape={shape}
        layout={layout}
        video={shape.available ? videoUrlFor(shape) : null}
        cover={coverUrlFor(shape)}
        arrows={
          shapes.length > 1 &&
          ([-1, 1] as const).map((step) => {
            const to = shapeAfter(shownIndex(index, shapes.length), step, shapes.length);
            return (
              <Button
                key={step}
                size="icon-sm"
                variant="secondary"
                aria-label={`Show the ${shapes[to].aspect_ratio} version`}
                className={cn("absolute top-1/2 -translate-y-1/2 rounded-full", step < 0 ? "left-2" : "right-2")}
                onClick={() => setIndex(to)}
              >
                {step < 0 ? <ChevronLeftIcon /> : <ChevronRightIcon />}
              </Button>
            );
          })
        }
      />
    </article>
  );
}

function ShapeMedia({
  name,
  shape,
  layout,
  video,
  cover,
  arrows,
}: {
  name: string;
  shape: ClipShapeView;
  layout: View;
  video: string | null;
  cover: string | null;
  arrows: ReactNode;
}) {
  return (
    <div className={cn("relative order-first", layout === "list" && "sm:w-80 sm:shrink-0")}>
      {video ? (
        <video
          src={video}
          aria-label={`Play ${name}, ${shape.aspect_ratio}`}
          poster={cover ?? undefined}
          controls
          preload="metadata"
          onKeyDownCapture={takePlayerKey}
          className={cn("w-full rounded-md bg-black", layout === "grid" && "max-h-[420px]")}
        />
      ) : (
        <p className="flex aspect-video items-center justify-center rounded-md bg-muted p-3 text-center text-sm text-muted-foreground">
          The rendered file is no longer on disk.
        </p>
      )}
      <span className="absolute top-2 left-2 rounded bg-black/60 px-1.5 text-xs text-white">#{shape.rank}</span>
      <span data-slot="shape-ratio" className="absolute top-2 right-2 rounded bg-black/60 px-1.5 text-xs text-white">
        {shape.aspect_ratio}
      </span>
      {arrows}
    </div>
  );
}

/** The name, and a field in its place while it is renamed. */
function NameRow({ shape, onRename }: { shape: ClipShapeView; onRename: ClipCardProps["onRename"] }) {
  const name = displayName(shape);
  const [editing, setEditing] = useState(false);
  const [saving, setSaving] = useState(false);
  const [draft, setDraft] = useState("");
  const button = useRef<HTMLButtonElement>(null);
  // Set once the field is being left, so that the blur of a field going away does not save twice.
  const leaving = useRef(false);
  const refocus = useRef(false);

  useEffect(() => {
    if (editing || !refocus.current) return;
    refocus.current = false;
    button.current?.focus();
  }, [editing]);

  const leave = async (value: string, focusBack: boolean) => {
    if (leaving.current || !onRename) return;
    leaving.current = true;
    refocus.current = focusBack;
    const next = renamed(value, shape.title);
    if (next !== undefined) {
      setSaving(true);
      try {
        await onRename(shape, next);
      } finally {
        setSaving(false);
      }
    }
    setEditing(false);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void leave(draft, true);
    } else if (event.key === "Escape") {
      event.preventDefault();
      void leave(shape.title ?? "", true);
    }
  };

  if (editing) {
    return (
      <input
        autoFocus
        aria-label="Clip name"
        maxLength={255}
        placeholder={`Clip ${shape.rank}`}
        value={draft}
        disabled={saving}
        onFocus={(event) => event.currentTarget.select()}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={() => void leave(draft, false)}
        onKeyDown={onKeyDown}
        className="w-full rounded-md border border-input bg-transparent px-1 py-0.5 font-medium disabled:opacity-60"
      />
    );
  }
  return (
    <div className="flex items-center gap-1 px-1">
      <h3 className="min-w-0 truncate font-medium">{name}</h3>
      {onRename && (
        <Button
          ref={button}
          size="icon-sm"
          variant="ghost"
          aria-label={`Rename ${name}`}
          onClick={() => {
            leaving.current = false;
            setDraft(shape.title ?? "");
            setEditing(true);
          }}
        >
          <PencilLineIcon />
        </Button>
      )}
    </div>
  );
}

function Explanation({ id, shape, joined }: { id: string; shape: ClipShapeView; joined: number | null }) {
  const time = leftOut(shape, joined);
  return (
    <dl id={id} data-slot="clip-explanation" className="space-y-2 rounded-md bg-muted/60 p-3 text-sm">
      <Fact label="Framing">{layoutLabel(shape.layout)}</Fact>
      {time && <Fact label={time.label}>{time.value}</Fact>}
      {shape.prompt_match && <Fact label="Matched your request">{shape.prompt_match}</Fact>}
      {shape.recogniser && <Fact label="Words heard by">{recogniserLabel(shape.recogniser)}</Fact>}
      {shape.signals.length > 0 && (
        <Fact label="What it scored on">
          <ul className="flex flex-wrap gap-1.5">
            {shape.signals.map(({ signal, score }) => (
              <li key={signal} className="rounded-full bg-background px-2 py-0.5 text-xs">
                {signal.replaceAll("_", " ")} <span className="tabular-nums text-muted-foreground">{score.toFixed(2)}</span>
              </li>
            ))}
          </ul>
        </Fact>
      )}
    </dl>
  );
}

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div>
      <dt className="text-xs font-medium text-muted-foreground">{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function CardActionButton({ action }: { action: CardAction }) {
  if (action.render) return <action.render />;
  const button = (
    <Button size="icon-sm" variant="ghost" aria-label={action.label} disabled={action.disabled} onClick={action.onSelect}>
      {action.icon}
    </Button>
  );
  // A disabled button takes no pointer, so its reason is shown over a wrapper.
  if (action.disabled) {
    return (
      <Tip text={action.hint ?? action.label}>
        <span tabIndex={0}>{button}</span>
      </Tip>
    );
  }
  return <Tip text={action.label}>{button}</Tip>;
}
