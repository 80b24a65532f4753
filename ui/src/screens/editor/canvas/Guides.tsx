// The guides the View menu turns on, drawn over the stage: safe areas, thirds,
// a grid, the centre lines and where feeds put their buttons.
import type { FrameSection } from "../model/document-frame";
import { useSnapshot } from "../kit/EditorContext";

const percent = (fraction: number) => `${fraction * 100}%`;
const SAFE_INSETS = [0.035, 0.05];
const THIRDS = [1 / 3, 2 / 3];
const GRID = Array.from({ length: 9 }, (_, index) => (index + 1) / 10);
const CENTRE = [0.5];

function Lines({ at, name }: { at: readonly number[]; name: string }) {
  return at.flatMap((share) => [
    <div key={`x${share}`} data-guide={name} className="absolute inset-y-0 w-px bg-white/50" style={{ left: percent(share) }} />,
    <div key={`y${share}`} data-guide={name} className="absolute inset-x-0 h-px bg-white/50" style={{ top: percent(share) }} />,
  ]);
}

export function Guides({ frame }: { frame: Pick<FrameSection, "safeZones"> }) {
  const { guides } = useSnapshot();
  const { top, bottom, left, right } = frame.safeZones;
  return (
    <div aria-hidden className="pointer-events-none absolute inset-0 z-30">
      {guides.safeAreas &&
        SAFE_INSETS.map((inset) => (
          <div
            key={inset}
            data-guide="safeAreas"
            className="absolute border border-dashed border-white/60"
            style={{ inset: percent(inset) }}
          />
        ))}
      {guides.thirds && <Lines at={THIRDS} name="thirds" />}
      {guides.grid && <Lines at={GRID} name="grid" />}
      {guides.centre && <Lines at={CENTRE} name="centre" />}
      {guides.platform && (
        <div
          data-guide="platform"
          className="absolute border border-amber-400/80"
          style={{ top: percent(top), bottom: percent(bottom), left: percent(left), right: percent(right) }}
        />
      )}
    </div>
  );
}
