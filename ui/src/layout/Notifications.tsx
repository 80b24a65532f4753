import { BellIcon } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { accountPreferences } from "@/lib/bridge/commands";
import { timeAgo } from "@/lib/format";
import { useAnswer } from "@/lib/use-answer";
import { cn } from "@/lib/utils";
import { isUnread, type Notice } from "./notices";
import { useShellPlatform } from "./platform";

export function Notifications({ notices }: { notices: Notice[] }) {
  const platform = useShellPlatform();
  const stored = useAnswer(accountPreferences, []).answer?.notifications_seen_at;
  // Opening the menu marks everything seen from then on, over what the preferences said.
  const [openedAt, setOpenedAt] = useState<number | null>(null);
  const seenAt = openedAt ?? (typeof stored === "number" ? stored : null);

  // The open menu still marks what was unread when it opened; the button counts from now on.
  const [menuSeenAt, setMenuSeenAt] = useState<number | null>(null);
  const unread = notices.filter((notice) => isUnread(notice, seenAt)).length;
  const unreadInMenu = notices.filter((notice) => isUnread(notice, menuSeenAt)).length;

  const onOpenChange = (open: boolean) => {
    if (!open) return;
    setMenuSeenAt(seenAt);
    if (unread > 0) setOpenedAt(Date.now());
  };

  return (
    <DropdownMenu onOpenChange={onOpenChange}>
      <DropdownMenuTrigger asChild>
        <Button
          variant="ghost"
          size="icon-sm"
          className="relative"
          aria-label={unread ? `Notifications, ${unread} unread` : "Notifications"}
        >
          <BellIcon />
          {unread > 0 && <span data-unread-dot className="absolute top-1.5 right-1.5 size-2 rounded-full bg-destructive" />}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-80">
        <DropdownMenuLabel className="flex items-center justify-between">
          Notifications
          {unreadInMenu > 0 && <Badge variant="brand">{unreadInMenu} new</Badge>}
        </DropdownMenuLabel>
        <DropdownMenuSeparator />
        {notices.length === 0 ? (
          <p className="px-2 py-4 text-sm text-muted-foreground">Nothing yet. Finished runs, exports and posts show up here.</p>
        ) : (
          notices.map((notice) => {
            const fresh = isUnread(notice, menuSeenAt);
            return (
              <DropdownMenuItem key={notice.id} className="items-start" onSelect={() => platform.resolve(notice.route).go()}>
                <span
                  aria-hidden="true"
                  className={cn(
                    "mt-1.5 size-2 shrink-0 rounded-full",
                    fresh ? (notice.kind.endsWith("_failed") ? "bg-destructive" : "bg-primary") : "bg-transparent",
                  )}
                />
                <span className="min-w-0 flex-1">
                  <span className="block truncate font-medium">{notice.title}</span>
                  <span className="block text-xs text-muted-foreground">{notice.body}</span>
                  <span className="block text-xs text-muted-foreground">{timeAgo(notice.at)}</span>
                </span>
              </DropdownMenuItem>
            );
          })
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
