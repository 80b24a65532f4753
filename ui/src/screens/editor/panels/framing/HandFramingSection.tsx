// Framing by hand in the panel: the mode, the zoom, and each position with its punch-in.
import { Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { CommandButton } from "../../kit/CommandButton";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { ManualKeyframe } from "../../model/document-frame";
import { currentZoom, withoutPosition, withPunch, withZoom } from "../../model/framing";
import { formatTimecode } from "../../model/timecode";
import { clipTimeOfRecording, timelinePieces } from "../../model/timeline";
import { handFramingStatus, punchSlider, timesText } from "../../model/framing-rules";
import { heldNow } from "../../session/held-now";
import { RangeField } from "../../kit/RangeField";
import { Section } from "../../kit/Section";
import { paneRefusal } from "../../model/playhead-framing";

const ZOOM_RUN = "framing-zoom";

export function HandFramingSection() {
  const { store, playback } = useEditor();
  const snapshot = useSnapshot();
  const { view, reframing } = snapshot;
  const { frame, source } = view;
  const manual = frame.manual;
  const zoom = currentZoom(frame, source);
  const held = heldNow(snapshot);
  const rerenderable = view.capabilities.rerenderable;
  const paneHeld = paneRefusal(frame);
  const pieces = timelinePieces(view);
  const ownLayouts = view.sequence.some((entry) => entry.framing.kind === "layout");

  const setZoom = (value: number) => {
    // Every move of one drag starts from the positions before it, so punches come back when the zoom does.
    const from = store.coalescingFrom(ZOOM_RUN) ?? view;
    store.run({ kind: "framing", describing: "zooming the framing", framing: withZoom(from.frame, value) }, ZOOM_RUN);
  };

  return (
    <Section title="By hand">
      <p className="text-xs text-muted-foreground" aria-label="Hand framing status">
        {handFramingStatus(view.follow !== null, manual)}
      </p>
      {ownLayouts && <p className="text-xs text-muted-foreground">Applies to every cut framed as the clip is.</p>}
      <div className="flex flex-wrap gap-2">
        <CommandButton
          command="framing.byHand"
          size="sm"
          variant={reframing ? "default" : "outline"}
          // Turning framing by hand on lets go of the open pane; this panel stays open beside the stage.
          onRan={() => store.setPane("framing")}
        >
          {reframing ? "Done" : "Frame by hand"}
        </CommandButton>
        <CommandButton command="framing.keepHere" size="sm" variant="outline">
          Keep here
        </CommandButton>
        <CommandButton command="framing.restore" size="sm" variant="outline">
          Let the engine frame it
        </CommandButton>
      </div>
      <div title={paneHeld ?? undefined}>
        <RangeField
          label="Zoom"
          value={zoom}
          min={1}
          max={4}
          step={0.05}
          shown={timesText(zoom)}
          disabled={!rerenderable || paneHeld !== null}
          onChange={setZoom}
        />
      </div>
      {manual && manual.keyframes.length > 0 && (
        <ul aria-label="Framing positions" className="flex flex-col gap-3">
          {manual.keyframes.map((position) => (
            <PositionRow
              key={position.sourceMs}
              position={position}
              zoom={zoom}
              clipMs={clipTimeOfRecording(pieces, position.sourceMs)}
              frameRate={source.frameRate}
              held={held}
              removable={rerenderable}
              onSeek={(ms) => playback.seek(ms)}
              onRemove={() =>
                store.run({
                  kind: "framing",
                  describing: "removing a framing position",
                  framing: withoutPosition(manual, position.sourceMs),
                })
              }
              onPunch={(punch) =>
                store.run(
                  { kind: "framing", describing: "punching in", framing: withPunch(manual, position.sourceMs, punch) },
                  `framing-punch-${position.sourceMs}`,
                )
              }
            />
          ))}
        </ul>
      )}
    </Section>
  );
}

function PositionRow(props: {
  position: ManualKeyframe;
  zoom: number;
  /** Null when the position's moment has been cut out. */
  clipMs: number | null;
  frameRate: number | null;
  held: string | null;
  removable: boolean;
  onSeek: (clipMs: number) => void;
  onRemove: () => void;
  onPunch: (punch: number) => void;
}) {
  const { position, clipMs } = props;
  const punch = punchSlider(position.punch, props.zoom);
  const punchHeld = props.held ?? punch.stuck;
  const percent = (value: number) => `${Math.round(value * 100)}%`;
  return (
    <li className="flex flex-col gap-1">
      <div className="flex items-center gap-2 text-xs">
        {clipMs === null ? (
          <Button size="sm" variant="ghost" disabled title="This moment has been cut out, so the framing lands at the join.">
            Cut out
          </Button>
        ) : (
          <Button
            size="sm"
            variant="ghost"
            className="tabular-nums"
            title="Go to this moment"
            onClick={() => props.onSeek(clipMs)}
          >
            {formatTimecode(clipMs, props.frameRate)}
          </Button>
        )}
        <span className="tabular-nums text-muted-foreground">
          {percent(position.x)} {percent(position.y)}
        </span>
        <Button
          size="icon"
          variant="ghost"
          className="ml-auto size-7"
          aria-label="Remove this position"
          title="Remove this position"
          disabled={!props.removable}
          onClick={props.onRemove}
        >
          <Trash2 />
        </Button>
      </div>
      <div title={punchHeld ?? undefined}>
        <RangeField
          label="Punch"
          value={punch.value}
          min={1}
          max={punch.max}
          step={0.05}
          shown={timesText(punch.value)}
          disabled={punchHeld !== null}
          onChange={props.onPunch}
        />
        {punchHeld && <p className="text-xs text-muted-foreground">{punchHeld}</p>}
      </div>
    </li>
  );
}
