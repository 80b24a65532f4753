import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { viewSequence } from "../../model/change";
import { heldNow } from "../../session/held-now";
import { RangeField } from "../../kit/RangeField";
import { Section } from "../../kit/Section";
import { CommandChoice, groupIds } from "../../kit/properties/CommandChoice";
import { DEFAULT_TEXT_SIZE, framingCommandOf, severalFacts, shared, withShared, type Shared } from "../../kit/properties/several";

const MIXED = "Mixed";
const sharedText = <T,>(value: Shared<T>, text: (value: T) => string) =>
  value === "mixed" ? MIXED : value ? text(value.value) : "";
const valueOr = <T,>(value: Shared<T>, otherwise: T) => (value !== null && value !== "mixed" ? value.value : otherwise);

/** What several selected items have in common; a change goes to each of them as one step. */
export function SeveralItems({ ids }: { ids: readonly string[] }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { view } = snapshot;
  const overlays = view.overlays.filter((overlay) => ids.includes(overlay.id));
  const pieces = viewSequence(view).filter((piece) => ids.includes(piece.id));
  const facts = severalFacts(overlays);
  const framing = shared(pieces.map(framingCommandOf));
  const held = heldNow(snapshot);
  const change = (members: Parameters<typeof withShared>[2], describing: string, coalesce: string, textsOnly = false) =>
    store.run(
      { kind: "overlays", overlays: withShared(view.overlays, ids, members, textsOnly), describing },
      `${coalesce}:${ids.join(",")}`,
    );

  return (
    <Section title={`${ids.length} items`}>
      {framing !== null && (
        <CommandChoice
          label="Framing of the pieces"
          ids={groupIds("framing")}
          target={{ kind: "items", ids }}
          current={valueOr(framing, "")}
          optionText={(id, label) => (id === "" ? MIXED : label)}
        />
      )}
      {facts.opacity !== null && (
        <RangeField
          label="Opacity"
          value={valueOr(facts.opacity, 1)}
          min={0}
          max={1}
          step={0.01}
          shown={sharedText(facts.opacity, (opacity) => `${Math.round(opacity * 100)} %`)}
          disabled={held !== null}
          onChange={(opacity) => change({ opacity }, "fading overlays", "opacity")}
        />
      )}
      {facts.textSize !== null && (
        <RangeField
          label="Text size"
          value={valueOr(facts.textSize, DEFAULT_TEXT_SIZE)}
          min={0.02}
          max={0.2}
          step={0.005}
          shown={sharedText(facts.textSize, (size) => `${(size * 100).toFixed(1)} %`)}
          disabled={held !== null}
          onChange={(size) => change({ size }, "resizing text", "text-size", true)}
        />
      )}
      {facts.textColour !== null && (
        <label className="flex items-center justify-between text-xs">
          Text colour
          <span className="flex items-center gap-2">
            {facts.textColour === "mixed" && <span className="text-muted-foreground">{MIXED}</span>}
            <input
              type="color"
              aria-label="Text colour"
              value={valueOr(facts.textColour, "#ffffff")}
              disabled={held !== null}
              onChange={(event) => change({ color: event.target.value }, "colouring text", "text-colour", true)}
            />
          </span>
        </label>
      )}
      {held && <p className="text-xs text-muted-foreground">{held}</p>}
    </Section>
  );
}
