// One item of the media screen, as a card of the grid or a row of the list.
import { EllipsisIcon, FileAudioIcon, FileImageIcon, FileVideoIcon, StarIcon } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { SheetFrame } from "@/components/library-picture";
import { useLibraryThumbnail } from "@/lib/library-previews";
import { cn } from "@/lib/utils";
import { detailLine, durationBadge, favouriteLabel, type MediaItem, type MediaKind } from "./media-items";

const KIND_ICONS: Record<MediaKind, typeof FileVideoIcon> = {
  video: FileVideoIcon,
  image: FileImageIcon,
  audio: FileAudioIcon,
};

export interface ItemActions {
  open: (item: MediaItem) => void;
  favourite: (item: MediaItem) => void;
  move: (item: MediaItem) => void;
  remove: (item: MediaItem) => void;
  openProject: (projectId: string) => void;
}

function Picture({ item, actions, className }: { item: MediaItem; actions: ItemActions; className?: string }) {
  const Icon = KIND_ICONS[item.kind];
  const badge = durationBadge(item.duration);
  const sheetUrl = useLibraryThumbnail(item.id, item.sheet);
  return (
    <button
      type="button"
      aria-label={`Open ${item.name}`}
      className={cn("relative flex items-center justify-center overflow-hidden rounded-md bg-muted", className)}
      onClick={() => actions.open(item)}
    >
      {sheetUrl && item.sheet ? (
        <SheetFrame url={sheetUrl} sheet={item.sheet} />
      ) : item.thumbnailUrl ? (
        <img
          src={item.thumbnailUrl}
          alt=""
          className={cn("size-full", item.source === "clip" ? "object-contain" : "object-cover")}
        />
      ) : (
        <Icon aria-hidden="true" className="size-8 text-muted-foreground" />
      )}
      {badge && (
        <Badge variant="secondary" className="absolute right-1.5 bottom-1.5 tabular-nums">
          {badge}
        </Badge>
      )}
    </button>
  );
}

function Actions({ item, actions }: { item: MediaItem; actions: ItemActions }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button size="icon-sm" variant="ghost" aria-label={`Actions for ${item.name}`}>
          <EllipsisIcon />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        {item.project ? (
          <DropdownMenuItem onSelect={() => actions.openProject(item.project!.id)}>Open its project</DropdownMenuItem>
        ) : (
          <>
            <DropdownMenuItem onSelect={() => actions.move(item)}>Move to folder</DropdownMenuItem>
            <DropdownMenuSeparator />
            <DropdownMenuItem variant="destructive" onSelect={() => actions.remove(item)}>
              Remove from Media
            </DropdownMenuItem>
          </>
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function Favourite({ item, actions }: { item: MediaItem; actions: ItemActions }) {
  if (item.source !== "upload") return null;
  return (
    <Button
      size="icon-sm"
      variant="ghost"
      aria-label={favouriteLabel(item)}
      aria-pressed={item.favourite}
      onClick={() => actions.favourite(item)}
    >
      <StarIcon className={cn(item.favourite && "fill-current text-amber-500")} />
    </Button>
  );
}

function NameAndDetail({ item, actions, withProject }: { item: MediaItem; actions: ItemActions; withProject: boolean }) {
  const Icon = KIND_ICONS[item.kind];
  return (
    <div className="flex min-w-0 flex-1 items-start gap-2">
      <Icon aria-label={item.kind} className="mt-0.5 size-4 shrink-0 text-muted-foreground" />
      <div className="min-w-0">
        <button
          type="button"
          title={item.name}
          className="block w-full truncate text-left font-medium hover:underline"
          onClick={() => actions.open(item)}
        >
          {item.name}
        </button>
        <p className="truncate text-xs text-muted-foreground">{detailLine(item, withProject)}</p>
      </div>
    </div>
  );
}

export function MediaCard({ item, actions }: { item: MediaItem; actions: ItemActions }) {
  return (
    <Card className="flex flex-col gap-3 p-3" data-testid="media-item">
      <Picture item={item} actions={actions} className="aspect-video w-full" />
      <div className="flex items-start gap-1">
        <NameAndDetail item={item} actions={actions} withProject={false} />
        <Favourite item={item} actions={actions} />
        <Actions item={item} actions={actions} />
      </div>
    </Card>
  );
}

export function MediaRow({ item, actions }: { item: MediaItem; actions: ItemActions }) {
  return (
    <div className="flex items-center gap-3 rounded-lg border p-2" data-testid="media-item">
      <Picture item={item} actions={actions} className="aspect-video w-28 shrink-0" />
      <NameAndDetail item={item} actions={actions} withProject />
      <Favourite item={item} actions={actions} />
      <Actions item={item} actions={actions} />
    </div>
  );
}
