// The "Clip selection" bar: In and Out from the playhead, their times, the export format and "Select all".
import { useEffect } from "react";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { formatTimecode } from "../../model/timecode";
import { usePlayback } from "../../kit/use-playback";
import { clipDuration } from "../../model/editor-view";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { selectionBarButtons } from "../../model/timeline-ranges";
import { selectionHeld } from "./selection-held";

const AS_IT_IS = "as-it-is";

function Readout({ label, ms }: { label: string; ms: number }) {
  return (
    <span className="flex items-baseline gap-1">
      <span className="text-muted-foreground">{label}</span>
      <span aria-label={label} className="font-mono text-xs tabular-nums">
        {formatTimecode(ms, null)}
      </span>
    </span>
  );
}

export function ClipSelectionBar() {
  const { store, platform } = useEditor();
  const snapshot = useSnapshot();
  const { playhead } = usePlayback();
  const { exportRange: range, exportChoice } = snapshot;
  const held = selectionHeld(snapshot);
  const buttons = selectionBarButtons(playhead, range, held);
  const choices = platform.exportChoices();
  const offered = exportChoice === null || choices.some((choice) => choice.id === exportChoice);

  // A stored format that is no longer offered is forgotten.
  useEffect(() => {
    if (!offered) store.chooseExport(null);
  }, [offered, store]);

  return (
    <div
      role="group"
      aria-label="Clip selection"
      className="flex flex-wrap items-center gap-x-3 gap-y-1 border-b px-2 py-0.5 text-xs"
    >
      <span className="font-medium">Clip selection</span>
      <Button
        variant="outline"
        size="xs"
        disabled={!buttons.setStart}
        onClick={() => store.selectExportRange({ start: playhead, end: range.end })}
      >
        Set Start Time
      </Button>
      <Button
        variant="outline"
        size="xs"
        disabled={!buttons.setEnd}
        onClick={() => store.selectExportRange({ start: range.start, end: playhead })}
      >
        Set End Time
      </Button>
      <Readout label="Start time" ms={range.start} />
      <Readout label="End time" ms={range.end} />
      <Readout label="Duration" ms={range.end - range.start} />
      {choices.length > 0 && (
        <Select
          value={offered ? (exportChoice ?? AS_IT_IS) : AS_IT_IS}
          disabled={held}
          onValueChange={(value) => store.chooseExport(value === AS_IT_IS ? null : value)}
        >
          <SelectTrigger size="sm" aria-label="Export format" className="data-[size=sm]:h-7 text-xs">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={AS_IT_IS}>As the clip is</SelectItem>
            {choices.map((choice) => (
              <SelectItem key={choice.id} value={choice.id}>
                {`${choice.name} · ${choice.describe}`}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      )}
      <Button
        variant="ghost"
        size="xs"
        disabled={held}
        onClick={() => store.selectExportRange({ start: 0, end: clipDuration(snapshot.view) })}
      >
        Select all
      </Button>
    </div>
  );
}
