import { useId, useState } from "react";
import { Input } from "@/components/ui/input";
import { CommandButton } from "../../kit/CommandButton";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { Overlay, OverlayMotion } from "../../model/document-layers";
import { overlayTrack } from "../../model/sequence";
import { clipDuration } from "../../model/editor-view";
import { retimedRange, type LayerTimeField } from "../../model/audio-model";
import { retypedText } from "../../model/text-overlay";
import { heldNow } from "../../session/held-now";
import { RangeField } from "../../kit/RangeField";
import { Section } from "../../kit/Section";
import { TimeField } from "../../kit/TimeField";
import { BrollFraming } from "../broll/BrollFraming";
import { CommandButtons, groupIds } from "../../kit/properties/CommandChoice";
import { areaWithField, type AreaField } from "./placement-fields";

const MOTIONS: readonly [string, string][] = [
  ["none", "None"],
  ["fade", "Fade"],
  ["slide_up", "Slide up"],
  ["slide_left", "Slide left"],
];
const STILL_MOTION = "Choose how it arrives or leaves first.";

const CORNERS: readonly [string, string][] = [
  ["top_left", "Top left"],
  ["top_right", "Top right"],
  ["bottom_left", "Bottom left"],
  ["bottom_right", "Bottom right"],
];

const AREA_FIELDS: readonly [AreaField, string][] = [
  ["x", "X"],
  ["y", "Y"],
  ["width", "W"],
  ["height", "H"],
];

/** The crop commands as this panel words them; without a text, the command's own label. */
const CROP_BUTTONS: readonly [string, string | undefined][] = [
  ["overlay.crop", "Crop"],
  ["overlay.crop.finish", undefined],
  ["overlay.crop.reset", "Whole picture"],
];

const KIND_TITLES: Readonly<Record<string, string>> = { text: "Text", image: "Picture", video: "B-roll" };

/** One overlay: its words, how see-through it is, when it shows and how it arrives and leaves. */
export function OverlayProperties({ overlayId }: { overlayId: string }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { view } = snapshot;
  const { overlays } = view;
  const overlay = overlays.find((each) => each.id === overlayId);
  if (!overlay) return null;

  const held = heldNow(snapshot, overlayTrack(overlay));
  const frameRate = view.source.frameRate;
  const change = (members: Partial<Overlay>, describing: string, coalesce?: string) =>
    store.run(
      { kind: "overlays", overlays: overlays.map((each) => (each === overlay ? { ...each, ...members } : each)), describing },
      coalesce && `${coalesce}:${overlay.id}`,
    );
  const retime = (field: LayerTimeField, valueMs: number | null) => {
    const range = retimedRange(overlay.range, field, valueMs, { frameRate, clipLengthMs: clipDuration(view) });
    if (range) change({ range }, "retiming an overlay");
  };
  const animate = (motion: Partial<OverlayMotion>) =>
    change({ motion: { ...overlay.motion, ...motion } }, "animating an overlay", "motion");
  const still = overlay.motion.enter === "none" && overlay.motion.exit === "none";

  return (
    <>
      <Section title={KIND_TITLES[overlay.kind] ?? overlay.kind}>
        {overlay.kind === "text" && (
          <OverlayText
            text={overlay.text ?? ""}
            disabled={held !== null}
            onLeave={(typed) => {
              const edit = retypedText(overlays, overlay.id, typed);
              if (edit) store.run(edit);
            }}
          />
        )}
        {overlay.placement === "rect" && overlay.area && (
          <div role="group" aria-label="Position and size" className="grid grid-cols-4 gap-2">
            {AREA_FIELDS.map(([field, label]) => (
              <PercentField
                key={field}
                label={label}
                value={overlay.area![field] * 100}
                disabled={held !== null}
                onLeave={(percent) => {
                  const area = areaWithField(overlay.area!, field, percent);
                  if (area) change({ area }, "placing an overlay");
                }}
              />
            ))}
          </div>
        )}
        {overlay.placement === "corner" && (
          <Choice
            label="Corner"
            value={overlay.corner ?? "top_right"}
            options={CORNERS}
            disabled={held !== null}
            onChange={(corner) => change({ corner }, "placing an overlay")}
          />
        )}
        <CommandButtons ids={[...groupIds("align"), ...groupIds("arrange")]} />
        <div className="flex flex-wrap gap-1">
          {CROP_BUTTONS.map(([command, text]) => (
            <CommandButton key={command} command={command} size="sm" variant="outline">
              {text}
            </CommandButton>
          ))}
        </div>
        <RangeField
          label="Opacity"
          value={overlay.opacity}
          min={0}
          max={1}
          step={0.01}
          shown={`${Math.round(overlay.opacity * 100)} %`}
          disabled={held !== null}
          onChange={(opacity) => change({ opacity }, "fading an overlay", "opacity")}
        />
        <TimeField
          label="Shows from"
          valueMs={overlay.range.start}
          frameRate={frameRate}
          disabled={held !== null}
          onLeave={(ms) => retime("start", ms)}
        />
        <TimeField
          label="Until"
          valueMs={overlay.range.end}
          frameRate={frameRate}
          disabled={held !== null}
          onLeave={(ms) => retime("end", ms)}
        />
        <div role="group" aria-label="Arrives and leaves" className="flex flex-col gap-2">
          <span className="text-xs">Arrives and leaves</span>
          {(["enter", "exit"] as const).map((way) => (
            <Choice
              key={way}
              label={way === "enter" ? "In" : "Out"}
              value={overlay.motion[way]}
              options={MOTIONS}
              disabled={held !== null}
              onChange={(value) => animate({ [way]: value })}
            />
          ))}
          <RangeField
            label="Length"
            value={overlay.motion.ms}
            min={100}
            max={2000}
            step={50}
            shown={`${overlay.motion.ms} ms`}
            disabled={held !== null || still}
            onChange={(ms) => animate({ ms })}
          />
          {still && <p className="text-xs text-muted-foreground">{STILL_MOTION}</p>}
        </div>
        {held && <p className="text-xs text-muted-foreground">{held}</p>}
      </Section>
      {overlay.kind === "video" && <BrollFraming overlay={overlay} />}
    </>
  );
}

interface ChoiceProps {
  label: string;
  value: string;
  options: readonly [string, string][];
  disabled: boolean;
  onChange: (value: string) => void;
}

function Choice({ label, value, options, disabled, onChange }: ChoiceProps) {
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-2 text-xs">
      <label htmlFor={id}>{label}</label>
      <select
        id={id}
        className="h-7 rounded-md border bg-background px-2"
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
      >
        {options.map(([option, text]) => (
          <option key={option} value={option}>
            {text}
          </option>
        ))}
      </select>
    </div>
  );
}

/** A text line's words, sent when the field is left after typing. */
function OverlayText({ text, disabled, onLeave }: { text: string; disabled: boolean; onLeave: (text: string) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <Input
      aria-label="Words"
      value={typed ?? text}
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

/** A percentage typed in, sent when the field is left changed. */
function PercentField({
  label,
  value,
  disabled,
  onLeave,
}: {
  label: string;
  value: number;
  disabled: boolean;
  onLeave: (percent: number) => void;
}) {
  const id = useId();
  const shown = String(Math.round(value * 2) / 2);
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <div className="flex flex-col gap-1 text-xs">
      <label htmlFor={id}>{label}</label>
      <Input
        id={id}
        type="number"
        step={0.5}
        min={0}
        max={100}
        className="h-7 px-1 text-xs"
        value={typed ?? shown}
        disabled={disabled}
        onChange={(event) => setTyped(event.target.value)}
        onKeyDown={(event) => event.key === "Enter" && event.currentTarget.blur()}
        onBlur={() => {
          if (typed !== null && typed.trim() !== "" && typed !== shown) onLeave(Number(typed));
          setTyped(null);
        }}
      />
    </div>
  );
}
