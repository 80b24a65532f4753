import type { ComponentProps, ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";

const TONES = {
  plain: "bg-card",
  muted: "bg-muted",
  warning: "border-warning/40 bg-warning/15",
  destructive: "border-destructive/40 bg-destructive/10",
} as const;

export type AlertTone = keyof typeof TONES;

/** A message set apart from the page: a failure, a warning or a note, with an icon and actions. */
export function Alert({
  tone = "plain",
  icon,
  actions,
  className,
  children,
  ...props
}: ComponentProps<"div"> & { tone?: AlertTone; icon?: ReactNode; actions?: ReactNode }) {
  return (
    <div
      data-slot="alert"
      data-tone={tone}
      className={cn("flex flex-wrap items-start gap-3 rounded-lg border p-4 text-sm", TONES[tone], className)}
      {...props}
    >
      {icon && <span className="shrink-0 [&_svg]:size-5">{icon}</span>}
      <div className="min-w-0 flex-1 space-y-1">{children}</div>
      {actions && <div className="flex flex-wrap gap-2">{actions}</div>}
    </div>
  );
}

export function AlertTitle({ className, ...props }: ComponentProps<"h2">) {
  return <h2 data-slot="alert-title" className={cn("text-base font-medium", className)} {...props} />;
}

/** One error sentence under what it is about. */
export function ErrorText({ className, ...props }: ComponentProps<"p">) {
  return <p role="alert" data-slot="error-text" className={cn("text-sm text-destructive", className)} {...props} />;
}

/** Something the screen could not read, with the failure sentence and a way to ask again. */
export function ReadFailure({ title, failure, onRetry }: { title: string; failure: string; onRetry: () => void }) {
  return (
    <Alert
      tone="destructive"
      actions={
        <Button variant="outline" size="sm" onClick={onRetry}>
          Try again
        </Button>
      }
    >
      <AlertTitle>{title}</AlertTitle>
      <ErrorText>{failure}</ErrorText>
    </Alert>
  );
}
