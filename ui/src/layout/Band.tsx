import type { ReactNode } from "react";
import { Alert } from "@/components/ui/alert";
import { cn } from "@/lib/utils";

const TONES = {
  destructive: { tone: "destructive", text: "text-destructive" },
  warning: { tone: "warning", text: "text-foreground" },
  muted: { tone: "muted", text: "text-muted-foreground" },
} as const;

/** A line across the top of the main area: a failure, a warning or a state the program is in. */
export function Band({ tone, text, actions }: { tone: keyof typeof TONES; text: string; actions?: ReactNode }) {
  return (
    <Alert
      role={tone === "destructive" ? "alert" : "status"}
      tone={TONES[tone].tone}
      actions={actions}
      className={cn("items-center justify-between gap-2 rounded-none border-0 px-4 py-2 md:px-7 lg:px-8", TONES[tone].text)}
    >
      <span>{text}</span>
    </Alert>
  );
}
