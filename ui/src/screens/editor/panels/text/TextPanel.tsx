// The Text tool: a new line at the playhead, ready-made lines, the clip's lines and two looks for the chosen one.
import { Button } from "@/components/ui/button";
import { Switch } from "@/components/ui/switch";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { Overlay } from "../../model/document-layers";
import type { EditCommand } from "../../model/change";
import { formatTimecode } from "../../model/timecode";
import { clipDuration } from "../../model/editor-view";
import { heldNow } from "../../session/held-now";
import { OverlayChoices } from "../OverlayChoices";
import { Section } from "../../kit/Section";
import { usePlayback } from "../../kit/use-playback";
import { addLine, addPresetLine, hasLook, type LookSwitch, switchLook, TEXT_PRESETS } from "./text-rules";

const LOOKS: readonly { which: LookSwitch; label: string }[] = [
  { which: "box", label: "A box behind it" },
  { which: "shadow", label: "A soft shadow beneath it" },
];

export function TextPanel() {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { playhead } = usePlayback();
  const { view, selection } = snapshot;
  const held = heldNow(snapshot, "text");
  const lines = view.overlays.filter((overlay) => overlay.kind === "text");
  const chosen = selection.kind === "overlay" ? lines.find((line) => line.id === selection.id) : undefined;

  // Selecting closes the open pane; the lines and their looks are shown here.
  const choose = (line: Overlay) => {
    store.select({ kind: "overlay", id: line.id });
    store.setPane("text");
  };

  const add = ({ edit, overlay }: { edit: EditCommand; overlay: Overlay }) => {
    store.run(edit);
    choose(overlay);
  };

  return (
    <div className="flex flex-col">
      <Section title="Text">
        <Button
          size="sm"
          title={held ?? undefined}
          disabled={held !== null}
          onClick={() => add(addLine(view.overlays, playhead, clipDuration(view)))}
        >
          Add a line
        </Button>
        {held && <p className="text-xs text-muted-foreground">{held}</p>}
      </Section>

      <Section title="Start from">
        <div className="grid grid-cols-2 gap-2">
          {TEXT_PRESETS.map((preset) => (
            <Button
              key={preset.name}
              variant="outline"
              size="sm"
              disabled={held !== null}
              onClick={() => add(addPresetLine(view.overlays, preset, playhead, clipDuration(view)))}
            >
              {preset.name}
            </Button>
          ))}
        </div>
      </Section>

      <Section title="On the clip">
        <OverlayChoices
          overlays={lines}
          chosenId={chosen?.id ?? null}
          onChoose={choose}
          empty="No lines yet. A line starts at the playhead."
          name={(line) => line.text ?? ""}
          detail={(line) => formatTimecode(line.range.start, view.source.frameRate)}
        />
      </Section>

      {chosen && (
        <Section title="Look">
          {LOOKS.map(({ which, label }) => (
            <label key={which} className="flex items-center gap-2 text-sm">
              <Switch
                aria-label={label}
                checked={hasLook(chosen.look, which)}
                disabled={held !== null}
                onCheckedChange={(on) => store.run(switchLook(view.overlays, chosen.id, which, on))}
              />
              {label}
            </label>
          ))}
        </Section>
      )}
    </div>
  );
}
