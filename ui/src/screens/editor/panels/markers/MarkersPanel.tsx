import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { Marker } from "../../model/document";
import { clipDuration } from "../../model/editor-view";
import { markerOnClip } from "../../model/marker-model";
import { MARKER_CATEGORIES, markerLabel } from "../../model/timeline-ranges";
import { heldNow } from "../../session/held-now";
import { Section } from "../../kit/Section";
import { chapterLines, chaptersOf, hasChapters, NO_CHAPTERS_YET, chapterTime, withChapters } from "./chapters";
import {
  ALL_MARKERS,
  emptyMarkersText,
  filteredMarkers,
  hasReviewMarkers,
  renamed,
  type MarkerFilter,
  type ReviewState,
} from "./marker-rules";

const REVIEW_STATES: readonly [ReviewState, string][] = [
  ["all", "All"],
  ["open", "Open"],
  ["resolved", "Resolved"],
];

/** Every marker of the clip, filtered, with the chapters they make for a description. */
export function MarkersPanel() {
  const { store, playback } = useEditor();
  const snapshot = useSnapshot();
  const { view } = snapshot;
  const { markers, clip } = view;
  const clipMs = clipDuration(view);
  const held = heldNow(snapshot);
  const categoryId = useId();
  const [filter, setFilter] = useState<MarkerFilter>(ALL_MARKERS);
  const [copied, setCopied] = useState<string | null>(null);
  const shown = filteredMarkers(markers, filter);
  const chapters = chaptersOf(markers, clipMs);
  const lines = chapterLines(chapters, clipMs);

  const goTo = (marker: Marker) => {
    playback.seek(markerOnClip(marker, clipMs).atMs);
    store.select({ kind: "overlay", id: marker.id });
    // Selecting closes the open tool; the list stays open to go on from.
    store.setPane("markers");
  };
  const rename = (marker: Marker, typed: string) => {
    const next = renamed(markers, marker.id, typed);
    if (next) store.run({ kind: "markers", markers: next, describing: "changing a marker" });
  };
  const copy = () =>
    navigator.clipboard.writeText(lines.join("\n")).then(
      () => setCopied("Copied."),
      (failure: unknown) => {
        console.error("Copying the chapters failed", failure);
        setCopied("The chapters could not be copied.");
      },
    );
  const addToDescription = () =>
    store.run({
      kind: "wording",
      title: clip.title,
      description: withChapters(clip.description ?? "", lines),
      hashtags: clip.hashtags,
    });

  return (
    <>
      <Section title="Markers">
        <div className="flex flex-col gap-1 text-xs">
          <label htmlFor={categoryId}>Kind</label>
          <select
            id={categoryId}
            className="h-8 rounded-md border bg-background px-2"
            value={filter.category ?? ""}
            onChange={(event) => setFilter({ ...filter, category: event.target.value || null })}
          >
            <option value="">Every kind</option>
            {Object.entries(MARKER_CATEGORIES).map(([category, name]) => (
              <option key={category} value={category}>
                {name}
              </option>
            ))}
          </select>
        </div>
        {hasReviewMarkers(markers) && (
          <div role="group" aria-label="Review" className="flex gap-1">
            {REVIEW_STATES.map(([state, label]) => (
              <Button
                key={state}
                size="sm"
                variant={filter.state === state ? "secondary" : "ghost"}
                aria-pressed={filter.state === state}
                onClick={() => setFilter({ ...filter, state })}
              >
                {label}
              </Button>
            ))}
          </div>
        )}
        {shown.length === 0 ? (
          <p className="text-xs text-muted-foreground">{emptyMarkersText(markers, filter)}</p>
        ) : (
          <ul aria-label="Marker list" className="flex flex-col gap-2">
            {shown.map((marker) => {
              const at = chapterTime(markerOnClip(marker, clipMs).atMs, clipMs);
              return (
                <li key={marker.id} className="flex flex-col gap-1">
                  <Button variant="ghost" size="sm" className="justify-start" onClick={() => goTo(marker)}>
                    <span className="tabular-nums text-muted-foreground">{at}</span>
                    <span className="truncate">{markerLabel(marker)}</span>
                    {marker.resolved && <span className="text-muted-foreground">Resolved</span>}
                  </Button>
                  <MarkerName marker={marker} at={at} disabled={held !== null} onLeave={(typed) => rename(marker, typed)} />
                </li>
              );
            })}
          </ul>
        )}
        {held && <p className="text-xs text-muted-foreground">{held}</p>}
      </Section>
      <Section title="Chapters">
        <ol aria-label="Chapters" className="flex flex-col text-xs tabular-nums">
          {lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ol>
        <div className="flex flex-wrap gap-2">
          <Button size="sm" variant="outline" onClick={copy}>
            Copy chapters
          </Button>
          <Button
            size="sm"
            variant="outline"
            disabled={!hasChapters(chapters) || held !== null}
            title={hasChapters(chapters) ? undefined : NO_CHAPTERS_YET}
            onClick={addToDescription}
          >
            Add to description
          </Button>
        </div>
        {!hasChapters(chapters) && <p className="text-xs text-muted-foreground">{NO_CHAPTERS_YET}</p>}
        {copied && <p className="text-xs text-muted-foreground">{copied}</p>}
      </Section>
    </>
  );
}

/** A marker's name, sent when the field is left changed. */
function MarkerName({
  marker,
  at,
  disabled,
  onLeave,
}: {
  marker: Marker;
  at: string;
  disabled: boolean;
  onLeave: (typed: string) => void;
}) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <Input
      aria-label={`Name of the marker at ${at}`}
      className="h-7 text-xs"
      placeholder={markerLabel({ name: "", category: marker.category })}
      value={typed ?? marker.name}
      disabled={disabled}
      onChange={(event) => setTyped(event.target.value)}
      onKeyDown={(event) => event.key === "Enter" && event.currentTarget.blur()}
      onBlur={() => {
        if (typed !== null) onLeave(typed);
        setTyped(null);
      }}
    />
  );
}
