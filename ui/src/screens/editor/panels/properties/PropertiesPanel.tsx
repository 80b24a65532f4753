import { useCommands } from "../../kit/commands-context";
import { useSnapshot } from "../../kit/EditorContext";
import { viewSequence } from "../../model/change";
import { formatTimecode } from "../../model/timecode";
import { clipDuration } from "../../model/editor-view";
import { layoutLabel } from "../../model/framing-rules";
import { LayerEditor } from "../LayerEditor";
import { Section } from "../../kit/Section";
import { CaptionStart } from "../../kit/properties/CaptionStart";
import { MarkerNotes } from "./MarkerNotes";
import { OverlayProperties } from "./OverlayProperties";
import { PieceInspector } from "../../kit/properties/PieceInspector";
import { SeveralItems } from "./SeveralItems";

/** What is selected, to change; with nothing selected, what the clip holds. */
export function PropertiesPanel() {
  const { context } = useCommands();
  // Read with each snapshot, so the panel follows the selection.
  useSnapshot();
  const { target } = context();
  switch (target.kind) {
    case "clip":
      return <PieceInspector pieceId={target.id} />;
    case "overlay":
      return <OverlayProperties overlayId={target.id} />;
    case "layer":
      return (
        <Section title="Sound">
          <LayerEditor layerId={target.id} />
        </Section>
      );
    case "marker":
      return <MarkerNotes markerId={target.id} />;
    case "phrase":
      return <CaptionStart key={target.id} index={Number(target.id.slice("phrase-".length))} />;
    case "items":
      return <SeveralItems ids={target.ids} />;
    default:
      return <ClipSummary />;
  }
}

const COUNTED_OVERLAYS: readonly [string, string][] = [
  ["text", "Text lines"],
  ["image", "Pictures"],
  ["video", "B-roll"],
];

function ClipSummary() {
  const { view } = useSnapshot();
  const rows: [string, string][] = [
    ["Length", formatTimecode(clipDuration(view), view.source.frameRate)],
    ["Pieces", String(viewSequence(view).length)],
    ["Framing", view.frame.manual ? "Set by hand" : layoutLabel(view.frame.layout)],
    ...COUNTED_OVERLAYS.map(([kind, label]): [string, string] => [
      label,
      String(view.overlays.filter((overlay) => overlay.kind === kind).length),
    ]),
    ["Sounds", String(view.audio.layers.length)],
    ["Markers", String(view.markers.length)],
  ];
  return (
    <Section title="This clip">
      <dl className="grid grid-cols-[1fr_auto] gap-x-3 gap-y-1 text-xs">
        {rows.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-muted-foreground">{label}</dt>
            <dd className="tabular-nums">{value}</dd>
          </div>
        ))}
      </dl>
      <p className="text-xs text-muted-foreground">Select something on the timeline or the picture to change it here.</p>
    </Section>
  );
}
