import { ChoiceCards, ToggleCards } from "@/components/ui/choice-cards";
import { FormSection, SwitchField } from "@/components/ui/form-section";
import { AUTOMATIC_HINT, AUTOMATIC_LABEL, AUTOMATIC_LAYOUTS, LAYOUTS, PANE_LAYOUTS, SHAPES } from "@/lib/run-options";
import { offered, type SectionProps } from "./section-props";

const AUTOMATIC = "automatic";

/** The shapes each clip is rendered in, and how the picture is framed in them. */
export function FramingSection({ values, choices, set }: SectionProps) {
  const allowedLayouts = values.allowed_layouts ?? [...AUTOMATIC_LAYOUTS];
  const layoutsInPlay = values.layout === null ? allowedLayouts : [values.layout];
  const panesInPlay = layoutsInPlay.some((layout) => (PANE_LAYOUTS as readonly string[]).includes(layout));
  const lastAutomaticLayout = allowedLayouts.length === 1;

  const toggleAutomaticLayout = (layout: string, on: boolean) => {
    const next = AUTOMATIC_LAYOUTS.filter((each) => (each === layout ? on : allowedLayouts.includes(each)));
    set({ allowed_layouts: next.length === AUTOMATIC_LAYOUTS.length ? null : next });
  };

  return (
    <>
      <FormSection title="Shapes" hint="Each clip is rendered in every shape you pick.">
        <ToggleCards
          label="Shapes"
          choices={offered(SHAPES, choices.shapes).map((shape) => ({ ...shape, extra: shape.value }))}
          chosen={values.aspect_ratios}
          locked={() => values.aspect_ratios.length === 1}
          onToggle={(shape, on) =>
            set({ aspect_ratios: on ? [...values.aspect_ratios, shape] : values.aspect_ratios.filter((each) => each !== shape) })
          }
        />
      </FormSection>

      <FormSection
        title="Layout"
        hint={
          "Left automatic, each clip is framed by what turned out to be in it — a lone speaker followed, a pair given a pane each, a game cropped to the action. Choose one and the whole run is framed that way.\n" +
          "A clip that cannot be framed the way you asked is framed the way it can be, and says why on the clip."
        }
      >
        <ChoiceCards
          label="Layout"
          choices={[
            { value: AUTOMATIC, label: AUTOMATIC_LABEL, hint: AUTOMATIC_HINT },
            ...offered(LAYOUTS, choices.layouts).map((layout) => ({
              ...layout,
              extra: layout.needs && `Needs ${layout.needs}`,
            })),
          ]}
          value={values.layout ?? AUTOMATIC}
          onChange={(layout) => set({ layout: layout === AUTOMATIC ? null : layout })}
        />
      </FormSection>

      {values.layout === null && (
        <FormSection title="Applicable auto layout" hint="Which layouts Automatic may choose from for each clip.">
          <p className="text-sm text-muted-foreground">
            Screen share, Gameplay, Action, whole frame below and Whole frame, bars are never chosen automatically. Choose one as
            the layout to frame every clip that way.
          </p>
          <ToggleCards
            label="Applicable auto layout"
            choices={LAYOUTS.filter((layout) => (AUTOMATIC_LAYOUTS as readonly string[]).includes(layout.value))}
            chosen={allowedLayouts}
            locked={() => lastAutomaticLayout}
            onToggle={toggleAutomaticLayout}
          />
          {lastAutomaticLayout && (
            <p className="text-sm text-muted-foreground">Automatic needs at least one layout to choose from.</p>
          )}
        </FormSection>
      )}

      {panesInPlay && (
        <SwitchField
          label="Pin the first speaker"
          hint="Whoever speaks first takes the top pane when clips are given a pane each or a grid. Off, the panes read left to right, as people sit."
          checked={values.pin_first_speaker}
          onChange={(pin_first_speaker) => set({ pin_first_speaker })}
        />
      )}
    </>
  );
}
