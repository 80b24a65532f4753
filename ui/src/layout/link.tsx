import { Slot } from "radix-ui";
import type { ComponentProps, KeyboardEvent, MouseEvent } from "react";
import { useShellPlatform } from "./platform";
import type { Route } from "./routes";

/** An anchor for a route; without an address it acts as a link by role and keys. */
export function Link({
  to,
  asChild = false,
  onClick,
  onKeyDown,
  ...props
}: Omit<ComponentProps<"a">, "href"> & { to: Route; asChild?: boolean }) {
  const { href, go } = useShellPlatform().resolve(to);
  const Component = asChild ? Slot.Root : "a";

  const click = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    event.preventDefault();
    go();
  };
  const key = (event: KeyboardEvent<HTMLAnchorElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    go();
  };

  return (
    <Component
      data-slot="link"
      href={href ?? undefined}
      role={href ? undefined : "link"}
      tabIndex={href ? undefined : 0}
      onClick={click}
      onKeyDown={key}
      {...props}
    />
  );
}
