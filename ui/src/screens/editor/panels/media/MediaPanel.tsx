// The Media tool: the project's own pictures and videos, added from a file or a link, placed on the
// timeline, laid over the clip or relinked when their file has gone.
import { type FormEvent, useCallback, useEffect, useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { errorText } from "@/lib/bridge/ipc";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { EditorMedia, MediaKind } from "../../host/media";
import { clipDuration } from "../../model/editor-view";
import { heldNow } from "../../session/held-now";
import { Section } from "../../kit/Section";
import { LibraryBrowser } from "./LibraryBrowser";
import { MediumPicture, sheetOf } from "./MediumPicture";
import { usePlayback } from "../../kit/use-playback";
import {
  ARRIVING_POLL_MS,
  type Fetching,
  isArriving,
  layOver,
  type MediaRow,
  mediaRows,
  placeAtEnd,
  relink,
  type Relinking,
  withRelinking,
} from "./media-rules";

/** The drag type the timeline takes a project medium by. */
const MEDIA_DRAG_TYPE = "text/quesk-media";

const STATE_TEXT: Partial<Record<MediaRow["state"], string>> = { fetching: "Fetching…", preparing: "Preparing…" };

/** Where a row stands, else what it is and how long it lasts. */
function rowNote({ state, kind, medium }: MediaRow): string {
  const stateText = STATE_TEXT[state];
  if (stateText) return stateText;
  if (kind === "image") return "Picture";
  return medium?.durationMs ? `Video · ${(medium.durationMs / 1000).toFixed(1)} s` : "Video";
}

export function MediaPanel() {
  const { store, platform } = useEditor();
  const snapshot = useSnapshot();
  const { playhead } = usePlayback();
  const { view } = snapshot;
  const linkId = useId();
  const [listed, setListed] = useState<EditorMedia[]>([]);
  const [fetching, setFetching] = useState<Fetching[]>([]);
  const [link, setLink] = useState("");
  const [checking, setChecking] = useState(false);
  const [picking, setPicking] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [relinking, setRelinking] = useState<Relinking | null>(null);
  const [adding, setAdding] = useState(false);
  const [fromLibrary, setFromLibrary] = useState<ReadonlySet<string>>(new Set());

  const readList = useCallback(
    () =>
      platform.listMedia().then(
        (media) => setListed(media),
        (failed) => setFailure(errorText(failed)),
      ),
    [platform],
  );
  useEffect(() => void readList(), [readList]);

  const rows = mediaRows(listed, withRelinking(view.media, relinking), fetching);
  const arriving = isArriving(rows);
  useEffect(() => {
    if (!arriving) return;
    const poll = setInterval(() => void readList(), ARRIVING_POLL_MS);
    return () => clearInterval(poll);
  }, [arriving, readList]);

  /** Picks a file of `kind` into the project; null when the dialog was cancelled or the file refused. */
  const pick = async (kind: MediaKind) => {
    setPicking(true);
    setFailure(null);
    try {
      return await platform.pickMedia(kind);
    } catch (failed) {
      setFailure(errorText(failed));
      return null;
    } finally {
      setPicking(false);
    }
  };

  const add = async (kind: MediaKind) => {
    if (await pick(kind)) await readList();
  };

  const fetchLink = async (event: FormEvent) => {
    event.preventDefault();
    const url = link.trim();
    if (!url) return;
    setChecking(true);
    setFailure(null);
    const checked = await platform.checkLink(url);
    setChecking(false);
    if (checked.outcome !== "found") {
      setFailure(checked.because);
      return;
    }
    setLink("");
    setFetching((now) => [...now, { url, title: checked.listing.title || url }]);
    try {
      await platform.importUrl(url);
    } catch (failed) {
      setFailure(errorText(failed));
    } finally {
      setFetching((now) => now.filter((each) => each.url !== url));
      await readList();
    }
  };

  // The clip shows the missing file until it is read again, so the change is sent at once and the
  // picked file stands in for it meanwhile.
  const addFromLibrary = async (entry: EditorMedia) => {
    setAdding(true);
    setFailure(null);
    try {
      const added = await platform.importFromLibrary(entry.id);
      setFromLibrary((now) => new Set(now).add(entry.id));
      setListed((now) => [...now.filter((medium) => medium.path !== added.path), added]);
    } catch (failed) {
      setFailure(errorText(failed));
    } finally {
      setAdding(false);
    }
  };

  const relinkRow = async (row: MediaRow) => {
    const picked = await pick(row.kind === "image" ? "image" : "video");
    if (!picked || row.clipIndex === null) return;
    store.run(relink(view, row.clipIndex, picked.path));
    setRelinking({ index: row.clipIndex, to: picked });
    store.flush();
    await store.landed();
    setRelinking(null);
    await readList();
  };

  const layOverRow = (medium: NonNullable<MediaRow["medium"]>) => {
    const { edit, overlay } = layOver(view.overlays, medium, playhead, clipDuration(view));
    store.run(edit);
    store.select({ kind: "overlay", id: overlay.id });
    store.setPane("media");
  };

  const placeHeld = heldNow(snapshot, "video");
  const overHeld = (kind: string) => heldNow(snapshot, kind === "image" ? "overlay" : "broll");
  const clipHeld = heldNow(snapshot);
  // A file being picked or an entry being added from the library holds every button of the panel.
  const busy = picking || adding;

  return (
    <div className="flex flex-col">
      <Section title="Add to this project">
        <div className="flex gap-2">
          {(["image", "video"] as const).map((kind) => (
            <Button key={kind} variant="outline" size="sm" disabled={busy} onClick={() => void add(kind)}>
              {kind === "image" ? "Image" : "Video"}
            </Button>
          ))}
        </div>
        <form className="flex flex-col gap-1" onSubmit={(event) => void fetchLink(event)}>
          <label htmlFor={linkId} className="text-xs">
            Link
          </label>
          <div className="flex gap-2">
            <Input
              id={linkId}
              type="url"
              placeholder="https://"
              className="min-w-0 flex-1"
              value={link}
              onChange={(event) => setLink(event.target.value)}
            />
            <Button type="submit" size="sm" disabled={busy || checking || !link.trim()}>
              {checking ? "Checking…" : "Fetch"}
            </Button>
          </div>
          <p className="text-xs text-muted-foreground">It is fetched here and added to this project.</p>
        </form>
        {failure && (
          <p role="alert" className="text-xs text-destructive">
            {failure}
          </p>
        )}
      </Section>

      <Section title="In this project">
        {rows.length === 0 ? (
          <p className="text-xs text-muted-foreground">
            Nothing added yet. A file goes with the project, so it is still here next time this is opened.
          </p>
        ) : (
          <ul className="flex flex-col gap-2">
            {rows.map((row) => (
              <li
                key={row.key}
                aria-label={row.name}
                className="flex gap-2 rounded-md border p-2"
                draggable={row.medium !== null}
                onDragStart={(event) => row.medium && event.dataTransfer.setData(MEDIA_DRAG_TYPE, row.medium.id)}
              >
                <MediumPicture kind={row.kind} url={row.medium?.thumbnailsUrl ?? null} sheet={sheetOf(row.medium)} />
                <div className="flex min-w-0 flex-1 flex-col gap-1">
                  <div className="flex min-w-0 flex-col">
                    <span className="truncate text-sm">{row.name}</span>
                    <span className="text-xs text-muted-foreground">{rowNote(row)}</span>
                  </div>
                  {row.failure && <p className="text-xs text-destructive">{row.failure}</p>}
                  <div className="flex flex-wrap gap-2">
                    {row.medium && (
                      <>
                        <Button
                          variant="outline"
                          size="sm"
                          title={placeHeld ?? "A new piece at the end of the timeline"}
                          disabled={busy || placeHeld !== null}
                          onClick={() => row.medium && store.run(placeAtEnd(view, row.medium))}
                        >
                          Place
                        </Button>
                        <Button
                          variant="outline"
                          size="sm"
                          title={overHeld(row.kind) ?? "Over the clip from the playhead"}
                          disabled={busy || overHeld(row.kind) !== null}
                          onClick={() => row.medium && layOverRow(row.medium)}
                        >
                          Lay over
                        </Button>
                      </>
                    )}
                    {row.state === "missing" && row.clipIndex !== null && (
                      <Button
                        variant="outline"
                        size="sm"
                        title={clipHeld ?? undefined}
                        disabled={busy || clipHeld !== null}
                        onClick={() => void relinkRow(row)}
                      >
                        Relink
                      </Button>
                    )}
                  </div>
                </div>
              </li>
            ))}
          </ul>
        )}
      </Section>

      <Section title="Library">
        <LibraryBrowser added={fromLibrary} disabled={busy} onAdd={(entry) => void addFromLibrary(entry)} />
      </Section>
    </div>
  );
}
