import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { CommandButton } from "../../kit/CommandButton";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { MarkerNote } from "../../model/document";
import { clipDuration } from "../../model/editor-view";
import { markerOnClip } from "../../model/marker-model";
import { markerLabel } from "../../model/timeline-ranges";
import { heldNow } from "../../session/held-now";
import { chapterTime } from "../markers/chapters";
import { noteRefusal, withNote } from "../markers/marker-rules";
import { Section } from "../../kit/Section";

const noteNow = (author: string, text: string): MarkerNote => ({ atMs: Date.now(), author, text });

/** A marker's notes, oldest first, and a field to add one. */
export function MarkerNotes({ markerId }: { markerId: string }) {
  const { store, platform } = useEditor();
  const snapshot = useSnapshot();
  const { markers } = snapshot.view;
  const [typed, setTyped] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const marker = markers.find((each) => each.id === markerId);
  if (!marker) return null;
  const held = heldNow(snapshot);
  const clipMs = clipDuration(snapshot.view);

  const add = () => {
    const refused = noteRefusal(marker, typed);
    setRefusal(refused);
    if (refused) return;
    store.run({
      kind: "markers",
      markers: withNote(markers, marker.id, noteNow(platform.authorName, typed)),
      describing: "adding a note",
    });
    setTyped("");
  };

  return (
    <Section title={`${markerLabel(marker)} · ${chapterTime(markerOnClip(marker, clipMs).atMs, clipMs)}`}>
      {marker.description && <p className="text-xs whitespace-pre-wrap">{marker.description}</p>}
      <CommandButton command="marker.edit" size="sm" variant="outline" className="self-start" />
      <ol aria-label="Notes" className="flex flex-col gap-1 text-xs">
        {marker.notes.map((note, index) => (
          <li key={index}>
            <span className="font-medium">{note.author}</span> <span className="whitespace-pre-wrap">{note.text}</span>
          </li>
        ))}
      </ol>
      <form
        className="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          add();
        }}
      >
        <Input aria-label="A note" value={typed} disabled={held !== null} onChange={(event) => setTyped(event.target.value)} />
        <Button type="submit" size="sm" variant="outline" disabled={held !== null}>
          Add
        </Button>
      </form>
      {(held ?? refusal) && <p className="text-xs text-muted-foreground">{held ?? refusal}</p>}
    </Section>
  );
}
