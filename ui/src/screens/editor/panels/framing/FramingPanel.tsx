// The framing tool panel: the clip's shape, the layout the engine frames it with, framing by hand, the video
// below, the canvas guides and how much of the clip has somebody on screen.
import {
  Crop,
  Droplets,
  Gamepad2,
  Grid2x2,
  type LucideIcon,
  PanelTop,
  RectangleHorizontal,
  Rows2,
  ScanFace,
  ScreenShare,
} from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { cn } from "@/lib/utils";
import { useCommands } from "../../kit/commands-context";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { GuideName } from "../../session/preferences";
import {
  coverageLine,
  fallbackSentence,
  LAYOUT_CATALOGUE,
  LAYOUTS_WITH_VIDEO_BELOW,
  layoutHint,
  layoutLabel,
  pendingChoiceText,
  redecidedSentence,
  shapeText,
} from "../../model/framing-rules";
import { Section } from "../../kit/Section";
import { FillerChooser } from "./FillerChooser";
import { HandFramingSection } from "./HandFramingSection";

const LAYOUT_ICONS: Readonly<Record<string, LucideIcon>> = {
  active_speaker: ScanFace,
  action_crop: Crop,
  action_over_frame: PanelTop,
  split_screen: Rows2,
  grid: Grid2x2,
  screenshare: ScreenShare,
  gameplay: Gamepad2,
  blurred_background: Droplets,
  letterbox: RectangleHorizontal,
};

const GUIDES: readonly [GuideName, string][] = [
  ["platform", "Where feeds put their buttons"],
  ["safeAreas", "Action and title safe areas"],
  ["thirds", "Thirds grid"],
  ["grid", "Grid"],
  ["centre", "Centre lines"],
];

/** The layout the engine frames with, as its choice undone reads. */
const REFRAMING = "reframing";
const PANE_EACH = "split_screen";

/** The layouts offered, in the order of their buttons. */
const LAYOUTS = Object.keys(LAYOUT_CATALOGUE);

export function FramingPanel() {
  const { store } = useEditor();
  const { run } = useCommands();
  const snapshot = useSnapshot();
  const { view, deriving, guides } = snapshot;
  const { frame, capabilities } = view;
  const [pending, setPending] = useState<string | null>(null);
  const following = view.follow !== null;
  const byHand = frame.manual !== null;
  const engineFrames = !byHand && !following;
  // The choice just made, while it is the newest thing to undo.
  const strip = snapshot.canUndo && snapshot.undoing === REFRAMING ? pending : null;
  const paneEachAsked = strip === PANE_EACH && !deriving && !byHand && frame.layout !== PANE_EACH;
  const showsFiller =
    engineFrames &&
    LAYOUTS_WITH_VIDEO_BELOW.includes(frame.layout) &&
    (frame.layout === snapshot.document.frame.layout || frame.filler !== null);
  const coverage = coverageLine(frame.subjectCoverage);

  const choose = (layout: string) => {
    if (run(`framing.layout.${layout}`)) setPending(layout);
  };

  return (
    <div className="flex flex-col">
      <Section title="Shape">
        <p className="text-sm">{shapeText(frame.aspectRatio)}</p>
        <p className="text-xs text-muted-foreground">
          {capabilities.canChangeAspectRatio
            ? "Changing this re-decides the framing."
            : "Which shapes a moment is rendered in is chosen when the run is set up. Every one it was rendered in is edited on its own."}
        </p>
      </Section>
      <Section title="Layout">
        {deriving && <Spinner aria-label="Working out the new framing" className="size-4" />}
        <div className="grid grid-cols-1 gap-1">
          {LAYOUTS.map((layout) => {
            const Icon = LAYOUT_ICONS[layout];
            const chosen = engineFrames && frame.layout === layout;
            return (
              <Button
                key={layout}
                size="sm"
                variant={chosen ? "default" : "ghost"}
                className={cn("justify-start", chosen && "font-semibold")}
                aria-pressed={chosen}
                title={LAYOUT_CATALOGUE[layout].hint}
                onClick={() => choose(layout)}
              >
                <Icon />
                {layoutLabel(layout)}
              </Button>
            );
          })}
        </div>
        {strip !== null ? (
          <div role="status" aria-label="The layout just chosen" className="flex flex-col gap-2 rounded-md border p-2 text-xs">
            <p>{pendingChoiceText({ chosen: strip, deriving, layout: frame.layout, byHand })}</p>
            <div className="flex gap-2">
              <Button size="sm" onClick={() => setPending(null)}>
                Keep it
              </Button>
              <Button
                size="sm"
                variant="outline"
                onClick={() => {
                  store.undo();
                  setPending(null);
                }}
              >
                Put it back
              </Button>
            </div>
          </div>
        ) : (
          <>
            {frame.fallback && engineFrames && <p className="text-xs">{fallbackSentence(frame.fallback, frame.layout)}</p>}
            <p className="text-xs text-muted-foreground">{layoutHint({ following, byHand })}</p>
          </>
        )}
        {view.sequence.some((entry) => entry.framing.kind === "layout") && (
          <p className="text-xs text-muted-foreground">
            Cuts with a layout of their own keep it. Change one by selecting it on the timeline.
          </p>
        )}
        {showsFiller && <FillerChooser />}
        {paneEachAsked && (
          <div className="flex flex-col gap-2 rounded-md border p-2 text-xs">
            <p>
              {redecidedSentence(PANE_EACH, frame.layout)} Put a video in the lower part, and A pane each keeps one pane above it
              for the recording.
            </p>
            <FillerChooser withLayout={PANE_EACH} />
          </div>
        )}
      </Section>
      <HandFramingSection />
      <Section title="Guides">
        {GUIDES.map(([guide, label]) => (
          <label key={guide} className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              className="accent-primary"
              checked={guides[guide]}
              onChange={() => run(`view.guides.${guide}`)}
            />
            {label}
          </label>
        ))}
        <p className="text-xs text-muted-foreground">Guidance only: nothing here is in the finished clip.</p>
      </Section>
      {coverage && <p className="px-3 py-3 text-xs text-muted-foreground">{coverage}</p>}
    </div>
  );
}
