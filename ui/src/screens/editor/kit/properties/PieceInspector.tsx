import { useEditor, useSnapshot } from "../EditorContext";
import { viewSequence } from "../../model/change";
import type { ColourGrade } from "../../model/document-frame";
import { setClipMembers } from "../../model/sequence";
import { formatTimecode } from "../../model/timecode";
import { limitOf } from "../use-grip-drag";
import type { LayerTimeField } from "../../model/audio-model";
import { heldNow } from "../../session/held-now";
import { RangeField } from "../RangeField";
import { Section } from "../Section";
import { TimeField } from "../TimeField";
import { CommandChoice, groupIds } from "./CommandChoice";
import { retimedPiece } from "./piece-timing";
import { framingCommandOf } from "./several";

const COLOUR_SLIDERS: readonly { member: Exclude<keyof ColourGrade, "look">; label: string; min: number; max: number }[] = [
  { member: "exposure", label: "Exposure", min: -2, max: 2 },
  { member: "contrast", label: "Contrast", min: 0, max: 2 },
  { member: "saturation", label: "Saturation", min: 0, max: 2 },
  { member: "warmth", label: "Warmth", min: -1, max: 1 },
];

const percent = (fraction: number) => `${Math.round(fraction * 100)} %`;

const speedText = (id: string) => `${id.slice("timeline.clip.speed.".length)}×`;
const lookText = (id: string, label: string) => (id === "timeline.clip.look.none" ? "None" : label.replace(/ look$/, ""));

/** One piece of the timeline: how it comes in, how it is framed, how fast it plays and how it is graded. */
export function PieceInspector({ pieceId }: { pieceId: string }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { view } = snapshot;
  const pieces = viewSequence(view);
  const index = pieces.findIndex((piece) => piece.id === pieceId);
  const piece = pieces[index];
  if (!piece) return null;

  const target = { kind: "clip", id: piece.id } as const;
  const held = heldNow(snapshot, "video");
  const frameRate = view.source.frameRate;
  // Repeated moves of one slider on one piece are one step to undo.
  const change = (members: Parameters<typeof setClipMembers>[2], describing: string, coalesce: string) =>
    store.run({ kind: "sequence", clips: setClipMembers(pieces, [piece.id], members), describing }, `${coalesce}:${piece.id}`);
  const retime = (field: LayerTimeField, valueMs: number | null) => {
    const clips = retimedPiece(pieces, piece.id, field, valueMs, { frameRate, limitOf: limitOf(view) });
    if (clips) store.run({ kind: "sequence", clips, describing: "trimming a clip" });
  };
  const { framing, colour } = piece;

  return (
    <Section title={`Piece ${index + 1}`}>
      <p className="text-xs text-muted-foreground">
        On the clip from {formatTimecode(piece.timelineStartMs, frameRate)} to {formatTimecode(piece.timelineEndMs, frameRate)}
      </p>
      <div role="group" aria-label="Where it plays in its file" className="flex flex-col gap-2">
        {(["start", "end"] as const).map((field) => (
          <TimeField
            key={field}
            label={field === "start" ? "Plays the file from" : "Until"}
            valueMs={field === "start" ? piece.sourceStartMs : piece.sourceEndMs}
            frameRate={frameRate}
            disabled={held !== null}
            onLeave={(ms) => retime(field, ms)}
          />
        ))}
      </div>
      {index > 0 && (
        <CommandChoice
          label="Transition"
          ids={groupIds("transition")}
          target={target}
          current={`timeline.clip.transition.${piece.transition?.kind ?? "cut"}`}
        />
      )}
      <CommandChoice label="Framing" ids={groupIds("framing")} target={target} current={framingCommandOf(piece)} />
      {framing.kind === "fill" &&
        (["x", "y"] as const).map((axis) => (
          <RangeField
            key={axis}
            label={axis === "x" ? "Across" : "Up and down"}
            value={framing[axis]}
            min={0}
            max={1}
            step={0.01}
            shown={percent(framing[axis])}
            disabled={held !== null}
            onChange={(value) => change({ framing: { ...framing, [axis]: value } }, "reframing a clip", "fill")}
          />
        ))}
      <CommandChoice
        label="Speed"
        ids={groupIds("speed")}
        target={target}
        current={`timeline.clip.speed.${piece.speed}`}
        optionText={speedText}
      />
      <CommandChoice
        label="Look"
        ids={groupIds("look")}
        target={target}
        current={`timeline.clip.look.${colour.look ?? "none"}`}
        optionText={lookText}
      />
      {COLOUR_SLIDERS.map(({ member, label, min, max }) => (
        <RangeField
          key={member}
          label={label}
          value={colour[member]}
          min={min}
          max={max}
          step={0.05}
          shown={colour[member].toFixed(2)}
          disabled={held !== null}
          onChange={(value) => change({ colour: { ...colour, [member]: value } }, "grading a clip", "colour")}
        />
      ))}
      {held && <p className="text-xs text-muted-foreground">{held}</p>}
    </Section>
  );
}
