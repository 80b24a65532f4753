// The "Marker" dialog: a marker's name, what it is for, where it sits, how long it lasts and its note.
import { type FormEvent, type ReactNode, useState } from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import type { Marker } from "../../model/document";
import { formatTimecode, parseTimecode } from "../../model/timecode";
import { useEditor } from "../../kit/EditorContext";
import { MARKER_CATEGORIES, type MarkerCategory, markerFromDialog, markerLabel } from "../../model/timeline-ranges";
import { removeMarker, replaceMarker } from "../../model/marker-model";

const AT_HELP = "A timecode, or seconds.";
const LASTS_HELP = "Seconds that end inside this clip.";

interface Props {
  marker: Marker;
  clipLengthMs: number;
  frameRate: number | null;
  onClose: () => void;
}

export function MarkerDialog({ marker, clipLengthMs, frameRate, onClose }: Props) {
  const { store } = useEditor();
  const [name, setName] = useState(marker.name);
  const [category, setCategory] = useState(marker.category in MARKER_CATEGORIES ? marker.category : "general");
  const [at, setAt] = useState(formatTimecode(marker.atMs, frameRate));
  const [lasts, setLasts] = useState(marker.durationMs > 0 ? String(marker.durationMs / 1000) : "");
  const [note, setNote] = useState(marker.description);
  const [invalid, setInvalid] = useState<{ field: "at" | "lasts"; problem: string } | null>(null);

  const save = (event: FormEvent) => {
    event.preventDefault();
    const read = markerFromDialog({ name, category, atMs: parseTimecode(at, frameRate), lasts, note }, clipLengthMs);
    if ("invalid" in read) {
      setInvalid(read.invalid === "at" ? { field: "at", problem: read.problem } : { field: "lasts", problem: LASTS_HELP });
      return;
    }
    const next = replaceMarker(store.view().markers, marker.id, { ...marker, ...read });
    store.run({ kind: "markers", markers: next.markers, describing: "changing a marker" });
    store.select({ kind: "overlay", id: next.id });
    onClose();
  };

  const remove = () => {
    store.run({ kind: "markers", markers: removeMarker(store.view().markers, marker.id), describing: "removing a marker" });
    store.select({ kind: "none" });
    onClose();
  };

  const field = (id: string, label: string, input: ReactNode, help?: string, wrong?: boolean) => (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id}>{label}</Label>
      {input}
      {help && (
        <p id={`${id}-help`} className={wrong ? "text-xs text-destructive" : "text-xs text-muted-foreground"}>
          {help}
        </p>
      )}
    </div>
  );

  return (
    <Dialog open onOpenChange={(open) => open || onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Marker</DialogTitle>
          <DialogDescription>A note on the timeline. It changes nothing in the video.</DialogDescription>
        </DialogHeader>
        <form className="flex flex-col gap-3" onSubmit={save}>
          {field(
            "marker-name",
            "Name",
            <Input
              id="marker-name"
              value={name}
              maxLength={120}
              placeholder={markerLabel({ name: "", category })}
              onChange={(event) => setName(event.target.value)}
            />,
          )}
          {field(
            "marker-category",
            "What it is for",
            <Select value={category} onValueChange={setCategory}>
              <SelectTrigger id="marker-category" aria-label="What it is for">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {Object.entries(MARKER_CATEGORIES).map(([value, text]) => (
                  <SelectItem key={value} value={value as MarkerCategory}>
                    {text}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>,
          )}
          {field(
            "marker-at",
            "At",
            <Input
              id="marker-at"
              value={at}
              aria-invalid={invalid?.field === "at"}
              aria-describedby="marker-at-help"
              onChange={(event) => {
                setAt(event.target.value);
                setInvalid(null);
              }}
            />,
            invalid?.field === "at" ? invalid.problem : AT_HELP,
            invalid?.field === "at",
          )}
          {field(
            "marker-lasts",
            "Lasts (seconds)",
            <Input
              id="marker-lasts"
              inputMode="decimal"
              value={lasts}
              placeholder="A moment"
              aria-invalid={invalid?.field === "lasts"}
              aria-describedby={invalid?.field === "lasts" ? "marker-lasts-help" : undefined}
              onChange={(event) => {
                setLasts(event.target.value);
                setInvalid(null);
              }}
            />,
            invalid?.field === "lasts" ? invalid.problem : undefined,
            true,
          )}
          {field(
            "marker-note",
            "Note",
            <textarea
              id="marker-note"
              value={note}
              maxLength={2000}
              rows={3}
              className="rounded-md border border-input bg-transparent px-3 py-2 text-sm shadow-xs"
              onChange={(event) => setNote(event.target.value)}
            />,
          )}
          <DialogFooter>
            <Button type="button" variant="destructive" onClick={remove}>
              Delete marker
            </Button>
            <Button type="submit">Save</Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
