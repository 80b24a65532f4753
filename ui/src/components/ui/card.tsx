import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";

/** A bordered panel on the card colour. */
export function Card({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="card" className={cn("rounded-lg border bg-card p-5 text-card-foreground", className)} {...props} />;
}

/** A card that is a section of its page, named by its heading. */
export function CardSection({ className, ...props }: ComponentProps<"section">) {
  return <section data-slot="card" className={cn("rounded-lg border bg-card p-5 text-card-foreground", className)} {...props} />;
}
