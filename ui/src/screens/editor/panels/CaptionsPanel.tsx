// The captions tool panel: the style, the typeface, the effects, highlights, the vocabulary, the
// height, the word being said, key words and the subtitle file.
import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { CaptionFrame } from "@/components/caption-preview";
import { CAPTION_STYLES, captionStyleLabel, findCaptionStyle, hex, NO_BRAND } from "@/lib/caption-styles";
import { mergeLook } from "../model/caption-look";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import type { CaptionLook } from "../model/document-captions";
import { isEmptyLook } from "../model/look-wire";
import { TYPEFACES } from "../model/typeface-files";
import { oneWeightNote } from "../kit/typefaces";
import { RangeField } from "../kit/RangeField";
import {
  type EffectMember,
  DEFAULT_KEY_WORD_COLOUR,
  effectRow,
  pickEffectColour,
  placementPercent,
  spacingText,
  switchEffect,
} from "../model/captions-rules";
import { HighlightsSection } from "./captions/HighlightsSection";
import { KeyWordsSection } from "./captions/KeyWordsSection";
import { ColourRow, Section, SwitchRow } from "./captions/rows";
import { SubtitleFileSection } from "./captions/SubtitleFileSection";
import { ThisLook } from "./captions/ThisLook";
import { VocabularySection } from "./captions/VocabularySection";
import { WordBeingSaid } from "./captions/WordBeingSaid";
import { type EditorHold, heldReason } from "../model/held";

const EFFECTS: readonly { member: EffectMember; label: string }[] = [
  { member: "outlineColor", label: "Outline" },
  { member: "shadowColor", label: "Shadow" },
  { member: "backgroundColor", label: "Box behind the words" },
  { member: "upcomingColor", label: "Dim the words to come" },
  { member: "highlightBox", label: "Block behind the spoken word" },
];

const ARRIVALS: readonly { value: string; label: string }[] = [
  { value: "none", label: "Just appears" },
  { value: "fade_in", label: "Fades in" },
  { value: "pop_in", label: "Pops in" },
  { value: "slide_up", label: "Slides up" },
  { value: "bounce", label: "Bounces in" },
  { value: "word_by_word", label: "Word by word" },
];

const AS_TEMPLATE = "template";

const EMPTY_LOOK: CaptionLook = {
  textColor: null,
  highlightColor: null,
  outlineColor: null,
  uppercase: null,
  scale: null,
  animation: null,
  wordsPerCaption: null,
  typeface: null,
  tracking: null,
  outlineWidth: null,
  fontWeight: null,
  highlightBox: null,
  upcomingColor: null,
  shadowColor: null,
  shadowOffset: null,
  backgroundColor: null,
  highlightScale: null,
};

export function CaptionsPanel() {
  const { store } = useEditor();
  const { view, document, locked, busy } = useSnapshot();
  const captions = view.captions;
  const hold: EditorHold = {
    preparing: document.preparing !== null,
    editable: document.capabilities.rerenderable,
    exporting: busy === "exporting",
  };
  const held = heldReason(hold, locked.includes("captions") ? "Captions" : null);
  const style = findCaptionStyle(captions.style);
  const merged = style ? mergeLook(style, captions.look) : null;
  // Moving one control over and over is one undo step.
  const changeLook = (change: Partial<CaptionLook>, member: keyof CaptionLook) =>
    store.run({ kind: "captionLook", look: { ...captions.look, ...change } }, `look:${member}`);

  const typeface = captions.look.typeface;
  const heavyNote = oneWeightNote([typeface ?? "inter"]);
  const lookEmpty = isEmptyLook(captions.look);
  const slider = (
    label: string,
    value: number,
    [min, max, step]: readonly [number, number, number],
    shown: string,
    set: (value: number) => void,
  ) => (
    <RangeField
      key={label}
      label={label}
      value={value}
      min={min}
      max={max}
      step={step}
      shown={shown}
      disabled={held !== null}
      onChange={set}
    />
  );
  const hundredths = (value: number) => Math.round(value * 100) / 100;

  return (
    <div className="flex flex-col gap-3 p-3 text-sm">
      {held && (
        <p role="status" className="text-muted-foreground">
          {held}
        </p>
      )}
      <div className="flex items-center gap-2">
        <Switch
          id="burn-captions"
          checked={captions.enabled}
          disabled={held !== null}
          onCheckedChange={(enabled) => store.run({ kind: "captionsEnabled", enabled })}
        />
        <Label htmlFor="burn-captions">Burn captions into the picture</Label>
      </div>
      <div className="flex items-center justify-between gap-2">
        <span>Look</span>
        <Button
          variant="ghost"
          size="sm"
          disabled={held !== null || lookEmpty}
          onClick={() => store.run({ kind: "captionLook", look: EMPTY_LOOK })}
        >
          Use the template’s look
        </Button>
      </div>
      <Tabs defaultValue="presets">
        <TabsList aria-label="Caption settings">
          <TabsTrigger value="presets">Presets</TabsTrigger>
          <TabsTrigger value="font">Font</TabsTrigger>
          <TabsTrigger value="effects">Effects</TabsTrigger>
        </TabsList>
        <TabsContent value="presets" className="flex flex-col gap-2">
          <div className="grid grid-cols-2 gap-1">
            {CAPTION_STYLES.map(({ name }) => (
              <Button
                key={name}
                variant={captions.style === name ? "default" : "outline"}
                aria-pressed={captions.style === name}
                disabled={held !== null}
                className="h-auto flex-col gap-1 p-1"
                onClick={() => store.run({ kind: "captionStyle", style: name })}
              >
                {/* The name drawn in the style shows it; the name under it is what the button is called. */}
                <span aria-hidden="true">
                  <CaptionFrame
                    styleName={name}
                    brand={NO_BRAND}
                    words={captionStyleLabel(name).split(" ")}
                    width={96}
                    label={captionStyleLabel(name)}
                  />
                </span>
                {captionStyleLabel(name)}
              </Button>
            ))}
          </div>
          <p className="text-muted-foreground text-xs">Rebuilt from the transcript and re-timed through the cut.</p>
        </TabsContent>
        <TabsContent value="font" className="flex flex-col gap-2">
          <Select
            value={typeface ?? AS_TEMPLATE}
            disabled={held !== null}
            onValueChange={(chosen) => changeLook({ typeface: chosen === AS_TEMPLATE ? null : chosen }, "typeface")}
          >
            <SelectTrigger aria-label="Caption typeface">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value={AS_TEMPLATE}>As the template does</SelectItem>
              {TYPEFACES.map(({ id, label, family }) => (
                <SelectItem key={id} value={id} style={{ fontFamily: family }}>
                  {label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          <SwitchRow
            label="Heavy"
            checked={(captions.look.fontWeight ?? style?.fontWeight ?? "standard") === "black"}
            disabled={held !== null || heavyNote !== null}
            reason={heavyNote}
            onChange={(on) => changeLook({ fontWeight: on ? "black" : "standard" }, "fontWeight")}
          />
          <SwitchRow
            label="Capitals"
            checked={captions.look.uppercase ?? style?.uppercase ?? false}
            disabled={held !== null}
            reason={null}
            onChange={(uppercase) => changeLook({ uppercase }, "uppercase")}
          />
          {slider(
            "Size",
            Math.round((captions.look.scale ?? 1) * 100),
            [50, 200, 5],
            `${Math.round((captions.look.scale ?? 1) * 100)}%`,
            (value) => changeLook({ scale: value / 100 }, "scale"),
          )}
          {slider("Spacing", captions.look.tracking ?? 0, [-0.05, 0.3, 0.01], spacingText(captions.look.tracking), (value) =>
            changeLook({ tracking: hundredths(value) }, "tracking"),
          )}
          <ColourRow
            label="Words"
            value={captions.look.textColor ?? (style ? hex(style.textColor) : "#ffffff")}
            disabled={held !== null}
            onChange={(textColor) => changeLook({ textColor }, "textColor")}
          />
          <ColourRow
            label="Spoken word"
            value={captions.look.highlightColor ?? (style ? hex(style.highlightColor) : DEFAULT_KEY_WORD_COLOUR)}
            disabled={held !== null}
            onChange={(highlightColor) => changeLook({ highlightColor }, "highlightColor")}
          />
        </TabsContent>
        <TabsContent value="effects" className="flex flex-col gap-2">
          {EFFECTS.map(({ member, label }) => {
            const row = effectRow(member, captions.look, style, merged);
            return (
              <div key={member} className="flex items-center gap-2">
                <Switch
                  aria-label={label}
                  checked={row.on}
                  disabled={held !== null}
                  onCheckedChange={(on) => changeLook(switchEffect(member, on, captions.look, style), member)}
                />
                <span className="flex-1">{label}</span>
                {row.on && (
                  <input
                    type="color"
                    aria-label={`${label} colour`}
                    value={row.colour}
                    disabled={held !== null}
                    onChange={(event) => changeLook(pickEffectColour(member, event.target.value, captions.look), member)}
                  />
                )}
              </div>
            );
          })}
          {slider(
            "Outline thickness",
            merged?.outlineWidth ?? 0,
            [0, 0.3, 0.01],
            `${Math.round((merged?.outlineWidth ?? 0) * 100)}%`,
            (value) => changeLook({ outlineWidth: hundredths(value) }, "outlineWidth"),
          )}
          {slider(
            "Shadow distance",
            merged?.shadowOffset ?? 0,
            [0, 0.15, 0.01],
            `${Math.round((merged?.shadowOffset ?? 0) * 100)}%`,
            (value) => changeLook({ shadowOffset: hundredths(value) }, "shadowOffset"),
          )}
          {slider(
            "Spoken word size",
            Math.round((merged?.highlightScale ?? 1) * 100),
            [100, 130, 5],
            `${Math.round((merged?.highlightScale ?? 1) * 100)}%`,
            (value) => changeLook({ highlightScale: value / 100 }, "highlightScale"),
          )}
          <Select
            value={captions.look.animation ?? AS_TEMPLATE}
            disabled={held !== null}
            onValueChange={(chosen) => changeLook({ animation: chosen === AS_TEMPLATE ? null : chosen }, "animation")}
          >
            <SelectTrigger aria-label="How each caption arrives">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value={AS_TEMPLATE}>As the template does</SelectItem>
              {ARRIVALS.map(({ value, label }) => (
                <SelectItem key={value} value={value}>
                  {label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          {slider(
            "Words at a time",
            captions.look.wordsPerCaption ?? 4,
            [1, 8, 1],
            String(captions.look.wordsPerCaption ?? 4),
            (value) => changeLook({ wordsPerCaption: value }, "wordsPerCaption"),
          )}
        </TabsContent>
      </Tabs>
      <Section title="Highlighted wherever they are said">
        <HighlightsSection highlights={captions.highlights} look={captions.look} held={held} />
      </Section>
      <Section title="Vocabulary">
        <VocabularySection phrases={captions.phrases} held={held} />
      </Section>
      <ThisLook />
      <Section title="Height in the frame">
        <input
          type="range"
          aria-label="Height in the frame"
          min={5}
          max={95}
          value={placementPercent(captions.placement, style)}
          disabled={held !== null}
          onChange={(event) => store.run({ kind: "captionPlacement", placement: Number(event.target.value) / 100 }, "placement")}
        />
      </Section>
      <Section title="Colour the word being said">
        <WordBeingSaid phrases={captions.phrases} held={held} />
      </Section>
      <Section title="Key words">
        <KeyWordsSection held={held} />
      </Section>
      <Section title="Subtitle file">
        <SubtitleFileSection />
      </Section>
    </div>
  );
}
