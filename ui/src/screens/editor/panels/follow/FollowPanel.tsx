// The Follow tool: pinning a subject, a running tracking, what is followed and how it is framed.
import { useMemo } from "react";
import { Button } from "@/components/ui/button";
import { CommandButton } from "../../kit/CommandButton";
import { useCommands } from "../../kit/commands-context";
import { followChange, NOTHING_FOLLOWED } from "../../commands/follow";
import { entriesFor } from "../../commands/registry";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { StartEnd } from "../../model/document";
import type { FollowSection } from "../../model/document-frame";
import { formatTimecode } from "../../model/timecode";
import { recordingRangeOnClip, timelinePieces } from "../../model/timeline";
import {
  boxCountText,
  followedStretchText,
  hardTargetIds,
  hardTargetsWarning,
  panelSubjectName,
  REVIEW_REASONS,
  reviewOnClip,
  SUBJECT_KINDS,
  type SubjectKind,
} from "../../model/follow-rules";
import { RangeField } from "../../kit/RangeField";
import { Section } from "../../kit/Section";
import { Choices } from "../../kit/follow/Choices";
import { SourceMonitor } from "./SourceMonitor";
import { followingText, TrackingProgress } from "../../kit/follow/SubjectDialog";

const kindLabel = (kind: string) => SUBJECT_KINDS[kind as SubjectKind] ?? SUBJECT_KINDS.object;

export function FollowPanel() {
  const { subjectFollow, view } = useSnapshot();
  const follow = view.follow;
  return (
    <div className="flex flex-col">
      <Section title="Follow a subject">
        <p className="text-xs text-muted-foreground">
          Pause on a moment, pin it and draw a box around what to follow — a ball, a dog, one dancer among many. The framing
          follows it here and in every render.
        </p>
        <div className="flex gap-2">
          <CommandButton command="follow.pin" variant="outline" size="sm">
            Pin this moment
          </CommandButton>
          <CommandButton command="follow.correct" variant="outline" size="sm">
            Correct here
          </CommandButton>
        </div>
        {subjectFollow.mode === "tracking" && (
          <div className="flex flex-col gap-2">
            <p role="status" className="text-sm">
              {followingText(subjectFollow.progress)}
            </p>
            <TrackingProgress progress={subjectFollow.progress} />
            <CommandButton command="follow.cancel" variant="outline" size="sm" className="self-start">
              Stop
            </CommandButton>
          </div>
        )}
      </Section>
      {follow ? <Followed follow={follow} /> : <p className="px-3 py-3 text-sm text-muted-foreground">{NOTHING_FOLLOWED}</p>}
    </div>
  );
}

function Followed({ follow }: { follow: FollowSection }) {
  const { store, playback } = useEditor();
  const { view } = useSnapshot();
  const { commands, context, run } = useCommands();
  const pieces = useMemo(() => timelinePieces(view), [view]);
  const frameRate = view.source.frameRate;
  const [clear] = entriesFor(commands, ["follow.clear"], context());
  const held = clear && clear.availability.state !== "available" ? (clear.reason ?? NOTHING_FOLLOWED) : null;
  const { targets } = follow;
  const nameOf = (id: string) => {
    const index = targets.findIndex((target) => target.id === id);
    return index < 0 ? id : panelSubjectName(targets, index);
  };
  const clipRange = (range: StartEnd) => `${formatTimecode(range.start, frameRate)}–${formatTimecode(range.end, frameRate)}`;
  const send = (change: Partial<FollowSection>, describing: string, coalesce?: string) =>
    store.run(followChange(follow, change, describing), coalesce);

  const review = reviewOnClip(follow.review, pieces);
  const hardWarning = hardTargetsWarning(targets, hardTargetIds(follow));
  const hasBall = targets.some((target) => target.kind === "ball");
  const first = follow.priority ?? targets[0]?.id ?? "";
  const firstName = nameOf(first);
  const apart = follow.apart.flatMap((range) => recordingRangeOnClip(pieces, range)).sort((a, b) => a.start - b.start);

  return (
    <>
      <Section title="What is followed">
        <ul className="flex flex-col gap-1 text-sm">
          {targets.map((target, index) => (
            <li key={target.id}>
              {panelSubjectName(targets, index)}{" "}
              <span className="text-muted-foreground">
                {kindLabel(target.kind)} · {boxCountText(target.anchors.length)}
              </span>
            </li>
          ))}
        </ul>
        <p className="text-xs text-muted-foreground">{followedStretchText(follow.range, frameRate)}</p>
      </Section>

      <Section title={follow.review.length === 0 ? "Tracking" : `Tracking needs correction · ${follow.review.length}`}>
        {follow.review.length === 0 ? (
          <p className="text-xs text-muted-foreground">The tracker was sure of it wherever the clip plays it.</p>
        ) : (
          <>
            {hardWarning && <p className="text-xs text-warning">{hardWarning}</p>}
            <SourceMonitor follow={follow} />
            <ul aria-label="Where the tracking needs correction" className="flex flex-col gap-1 text-sm">
              {review.map((entry, index) => (
                <li key={index} className="flex items-center gap-2">
                  <button
                    type="button"
                    className="flex-1 text-left hover:underline"
                    onClick={() => playback.seek(entry.clip.start)}
                  >
                    {clipRange(entry.clip)} {REVIEW_REASONS[entry.reason] ?? entry.reason}
                    {targets.length > 1 ? ` · ${nameOf(entry.target)}` : ""}
                  </button>
                  <Button
                    variant="outline"
                    size="sm"
                    disabled={held !== null}
                    title={held ?? undefined}
                    onClick={() => {
                      playback.seek(entry.clip.start);
                      run("follow.correct");
                    }}
                  >
                    Correct
                  </Button>
                </li>
              ))}
            </ul>
            <p className="text-xs text-muted-foreground">
              {hasBall
                ? "Where it is unsure of the ball, the framing opens out over the players around where it last had it. Anything else it is unsure of, it holds where it last had it rather than follow the wrong one."
                : "Where it is unsure, the framing holds where it last had the subject and opens out, rather than follow the wrong one."}
            </p>
          </>
        )}
      </Section>

      <Section title="Framing">
        <Choices
          label="How closely it is framed"
          choices={[
            { value: "tight", label: "Tight" },
            { value: "context", label: "Keep context" },
          ]}
          chosen={follow.style}
          disabled={held !== null}
          title={held ?? undefined}
          onChoose={(style) => run(style === "tight" ? "follow.style.tight" : "follow.style.context")}
        />
        <RangeField
          label="Room around it"
          value={follow.padding}
          min={0}
          max={1}
          step={0.05}
          shown={`${Math.round(follow.padding * 100)}%`}
          disabled={held !== null}
          onChange={(padding) => send({ padding }, "padding what is followed", "follow-padding")}
        />
      </Section>

      {targets.length > 1 && (
        <Section title="When they are too far apart">
          <Choices
            label="When they are too far apart"
            choices={[
              { value: "together", label: "Together" },
              { value: "priority", label: `${firstName} first` },
              { value: "widest", label: "As much as fits" },
            ]}
            chosen={follow.group}
            disabled={held !== null}
            title={held ?? undefined}
            onChoose={(group) => send({ group }, "framing what is followed together")}
          />
          <p className="text-xs text-muted-foreground">
            {follow.group === "widest"
              ? "As much of all of them as the widest window shows, even if one is cut off."
              : follow.group === "priority"
                ? `${firstName}, with the others where they fit beside it.`
                : `All of them where they fit; where they do not, ${firstName}.`}
          </p>
          {follow.group !== "widest" && (
            <Choices
              label="Which one comes first"
              choices={targets.map((target, index) => ({ value: target.id, label: panelSubjectName(targets, index) }))}
              chosen={first}
              disabled={held !== null}
              title={held ?? undefined}
              onChoose={(priority) => send({ priority }, "choosing who comes first")}
            />
          )}
          {apart.length > 0 && (
            <ul aria-label="Where they were too far apart" className="flex flex-col gap-1 text-sm">
              {apart.map((range, index) => (
                <li key={index}>
                  <button type="button" className="text-left hover:underline" onClick={() => playback.seek(range.start)}>
                    {clipRange(range)} Too far apart to keep together
                  </button>
                </li>
              ))}
            </ul>
          )}
        </Section>
      )}

      <Section title="Marker">
        <CommandCheckbox command="view.follow.indicator" />
        <CommandCheckbox command="follow.marker" />
        <p className="text-xs text-muted-foreground">
          The marker in the video is drawn into every render; the one on the preview never is.
        </p>
      </Section>

      <div className="px-3 py-3">
        <CommandButton command="follow.clear" variant="destructive" size="sm">
          Stop following
        </CommandButton>
      </div>
    </>
  );
}

/** A checkbox that runs a command, ticked as the command is. */
function CommandCheckbox({ command }: { command: string }) {
  const { commands, context, run } = useCommands();
  const [entry] = entriesFor(commands, [command], context());
  if (!entry) return null;
  return (
    <label className="flex items-center gap-2 text-sm" title={entry.reason ?? undefined}>
      <input
        type="checkbox"
        checked={entry.checked}
        disabled={entry.availability.state !== "available"}
        onChange={() => run(command)}
      />
      {entry.label}
    </label>
  );
}
