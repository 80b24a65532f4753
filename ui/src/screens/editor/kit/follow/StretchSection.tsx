// How long to follow the subject: the stretch either side of the pin, and fitting the clip to it.
import { Button } from "@/components/ui/button";
import { useEditor, useSnapshot } from "../EditorContext";
import type { StartEnd } from "../../model/document";
import { reachLimits, stretchLengthText } from "../../model/follow-rules";
import type { SubjectFollow } from "../../session/follow-flow";
import { RangeField } from "../RangeField";

const STRETCH_STEP_MS = 500;

export function StretchSection(props: { flow: SubjectFollow; pinMs: number; stretch: StartEnd }) {
  const { flow, pinMs, stretch } = props;
  const { store } = useEditor();
  const { view } = useSnapshot();
  const { beforeMs, afterMs, fit } = flow;
  const tracking = flow.mode === "tracking";
  const limits = reachLimits(view, pinMs, fit);
  return (
    <section aria-label="How long to follow it" className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-medium">How long to follow it</h3>
        <Button
          variant="outline"
          size="sm"
          disabled={tracking}
          onClick={() => store.reachAround(limits.before, limits.after, fit)}
        >
          {fit ? "Whole recording" : "Whole clip"}
        </Button>
      </div>
      <div className="grid gap-3 sm:grid-cols-2">
        <ReachField
          label="Before the pin"
          ms={beforeMs}
          limit={limits.before}
          disabled={tracking}
          onChange={(value) => store.reachAround(value, afterMs, fit)}
        />
        <ReachField
          label="After the pin"
          ms={afterMs}
          limit={limits.after}
          disabled={tracking}
          onChange={(value) => store.reachAround(beforeMs, value, fit)}
        />
      </div>
      <p className="text-sm">
        Follows {stretchLengthText(stretch.end - stretch.start)} of the recording{fit ? "" : ", inside the clip"}.
      </p>
      {view.sequence.length > 0 ? (
        <p className="text-xs text-muted-foreground">This clip is arranged on the timeline; trim it there.</p>
      ) : (
        <label className="flex items-center gap-2 text-sm">
          <input
            type="checkbox"
            checked={fit}
            disabled={tracking}
            onChange={(event) => store.reachAround(beforeMs, afterMs, event.target.checked)}
          />
          Fit the clip to this stretch
        </label>
      )}
    </section>
  );
}

/** One side's reach from the pin, up to what the recording (or the clip) has on that side. */
function ReachField(props: { label: string; ms: number; limit: number; disabled: boolean; onChange: (ms: number) => void }) {
  const { label, ms, limit, disabled, onChange } = props;
  const shownMs = Math.min(ms, limit);
  return (
    <RangeField
      label={label}
      value={shownMs}
      min={0}
      max={Math.max(limit, STRETCH_STEP_MS)}
      step={STRETCH_STEP_MS}
      shown={stretchLengthText(shownMs)}
      disabled={disabled || limit === 0}
      onChange={onChange}
    />
  );
}
