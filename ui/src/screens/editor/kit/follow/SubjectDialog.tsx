// The dialog in which the user chooses what the framing follows from a pinned moment.
import { useCallback, useEffect, useMemo, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Progress } from "@/components/ui/progress";
import { useCommands } from "../commands-context";
import { entriesFor } from "../../commands/registry";
import { DRAW_A_BOX_FIRST } from "../../commands/follow";
import { useEditor, useSnapshot } from "../EditorContext";
import type { Area } from "../../model/document";
import { clamp, formatTimecode } from "../../model/timecode";
import { fileTimeOf, pieceAt, recordingRangeOnClip, timelinePieces } from "../../model/timeline";
import type { SubjectFollow } from "../../session/follow-flow";
import {
  addSubject,
  boxCountText,
  dialogSubjectName,
  isAtPin,
  MOST_SUBJECTS,
  outsideStretchWarning,
  type Point,
  putBox,
  recordingFrameMs,
  SUBJECT_KINDS,
  type SubjectDraft,
  type SubjectKind,
  trackedBoxAt,
} from "../../model/follow-rules";
import { Choices } from "./Choices";
import { centreOf, drawnPicture, ZOOMS } from "./picture";
import { StretchSection } from "./StretchSection";
import { SubjectPicture } from "./SubjectPicture";

const NAME_LENGTH = 80;

/** "Following · 40%", or "Following…" until the tracking has moved. */
export const followingText = (progress: number | null) =>
  progress && progress > 0 ? `Following · ${Math.round(progress * 100)}%` : "Following…";

/** The bar of a running tracking, moving on its own until there is a fraction to show. */
export function TrackingProgress({ progress }: { progress: number | null }) {
  const known = progress !== null && progress > 0;
  return (
    <Progress value={known ? progress : 1} label="How far the tracking has got" className={known ? undefined : "animate-pulse"} />
  );
}

/** Open while the follow flow is not idle; "Keep editing" hides it until the tracking ends. */
export function SubjectDialog() {
  const { store } = useEditor();
  const { subjectFollow: flow } = useSnapshot();
  const [hidden, setHidden] = useState(false);
  if (flow.mode !== "tracking" && hidden) setHidden(false);
  const open = flow.mode !== "idle" && flow.pinMs !== null && !hidden;
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (next) return;
        if (flow.mode === "tracking") setHidden(true);
        else store.stopChoosing();
      }}
    >
      {open && <Choosing flow={flow} pinMs={flow.pinMs!} onHide={() => setHidden(true)} />}
    </Dialog>
  );
}

function Choosing({ flow, pinMs, onHide }: { flow: SubjectFollow; pinMs: number; onHide: () => void }) {
  const { store, platform, playback } = useEditor();
  const { view } = useSnapshot();
  const { commands, context, run } = useCommands();
  const { draft, selected, mode } = flow;
  const tracking = mode === "tracking";
  const frameRate = view.source.frameRate;
  const aspect = view.source.width > 0 && view.source.height > 0 ? view.source.width / view.source.height : 16 / 9;
  const pieces = useMemo(() => timelinePieces(view), [view]);
  const followedIds = useMemo(() => view.follow?.targets.map((target) => target.id) ?? [], [view.follow]);

  const [stage, setStage] = useState({ width: 0, height: 0 });
  const [zoom, setZoom] = useState(1);
  const [panned, setPanned] = useState<Point | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [seen, setSeen] = useState<{ pinMs: number; boxes: Area[] } | null>(null);
  const [tracked, setTracked] = useState<{ key: string; area: Area | null } | null>(null);

  useEffect(() => {
    let current = true;
    void platform.following.subjectsAt(pinMs).then((boxes) => {
      if (current) setSeen({ pinMs, boxes: boxes.map(({ x, y, width, height }) => ({ x, y, width, height })) });
    });
    return () => {
      current = false;
    };
  }, [platform, pinMs]);
  const found = seen?.pinMs === pinMs ? seen.boxes : [];

  const subject = draft.find((each) => each.id === selected) ?? draft[0] ?? null;
  const key = view.follow?.targets.find((target) => target.id === subject?.id)?.track ?? "";
  useEffect(() => {
    if (!key) return;
    let current = true;
    store.trackOf(key).then(
      (tracking) => current && setTracked({ key, area: trackedBoxAt(tracking, pinMs)?.area ?? null }),
      () => current && setTracked({ key, area: null }),
    );
    return () => {
      current = false;
    };
  }, [store, key, pinMs]);

  const boxAtPin = (each: SubjectDraft) => each.anchors.find((anchor) => isAtPin(anchor, pinMs, frameRate))?.area ?? null;
  const selectedBox = subject && boxAtPin(subject);
  const centre = panned ?? (selectedBox ? centreOf(selectedBox) : { x: 0.5, y: 0.5 });
  const picture = drawnPicture(stage, aspect, zoom, centre);
  const onStage = useCallback((size: { width: number; height: number }) => setStage(size), []);

  const give = (area: Area) => {
    const put = putBox(draft, subject?.id ?? null, area, { pinMs, frameRate, followedIds });
    if ("refused" in put) {
      setStatus(put.refused);
      return;
    }
    setStatus(null);
    store.chooseSubjects(put.draft, put.selected);
  };
  const change = (id: string, part: Partial<SubjectDraft>) =>
    store.chooseSubjects(
      draft.map((each) => (each.id === id ? { ...each, ...part } : each)),
      selected,
    );

  // The pin is the start of its frame, which may lie just before the clip's first moment of that frame.
  const frameMs = recordingFrameMs(frameRate);
  const clipMs = recordingRangeOnClip(pieces, { start: pinMs, end: pinMs + frameMs })[0]?.start ?? null;
  // Frame stepping moves the playhead from the pin's place on the clip and pins what it shows there.
  const step = (frames: number) => {
    if (clipMs === null) return;
    const at = Math.max(0, clipMs + frames * frameMs);
    playback.seek(at);
    const piece = pieceAt(pieces, at);
    if (piece && piece.media === null) store.movePin(fileTimeOf(piece, at));
  };

  const stretch = store.stretchFor(pinMs);
  const warning = outsideStretchWarning(draft, stretch);
  const [follow] = entriesFor(commands, ["follow.track"], context());
  const followReason = follow && follow.availability.state !== "available" ? (follow.reason ?? DRAW_A_BOX_FIRST) : null;
  const names = draft.map((each, index) => dialogSubjectName(each, index));

  return (
    <DialogContent className="flex max-h-[95svh] flex-col overflow-y-auto sm:max-w-3xl [&>*]:shrink-0">
      <DialogHeader>
        <DialogTitle>{view.follow ? "Correct what is followed" : "Follow a subject"}</DialogTitle>
        <DialogDescription>
          Drag a box around what to follow, or click someone the run saw. Anything can be followed — a ball, a dog, one dancer
          among many.
        </DialogDescription>
      </DialogHeader>

      <div className="flex flex-wrap items-center gap-2 text-sm">
        <Button variant="outline" size="sm" disabled={tracking} onClick={() => step(-1)}>
          Previous frame
        </Button>
        <span className="font-mono tabular-nums">{clipMs === null ? "Not in the clip" : formatTimecode(clipMs, frameRate)}</span>
        <Button variant="outline" size="sm" disabled={tracking} onClick={() => step(1)}>
          Next frame
        </Button>
        <div className="ml-auto">
          <Choices
            label="How close the recording is drawn"
            choices={ZOOMS}
            chosen={zoom}
            onChoose={(value) => {
              setZoom(value);
              setPanned(null);
            }}
          />
        </div>
      </div>

      <SubjectPicture
        sourceUrl={platform.sourceUrl()}
        pinMs={pinMs}
        picture={picture}
        aspect={aspect}
        drawing={!tracking}
        boxes={{
          found,
          tracked: tracked?.key === key ? tracked.area : null,
          others: draft.filter((each) => each !== subject).flatMap((each) => boxAtPin(each) ?? []),
          selected: selectedBox,
        }}
        onBox={give}
        onStage={onStage}
        onScroll={(by) => {
          if (zoom === 1) return;
          setPanned({ x: clamp(centre.x + by.x, 0, 1), y: clamp(centre.y + by.y, 0, 1) });
        }}
      />
      {zoom > 1 && <p className="text-xs text-muted-foreground">Scroll over the picture to look around it.</p>}

      {found.length > 0 && (
        <div className="flex flex-wrap items-center gap-1 text-sm">
          <span>The run saw {found.length === 1 ? "one person" : `${found.length} people`} here:</span>
          {found.map((area, index) => (
            <Button
              key={index}
              variant="outline"
              size="sm"
              disabled={tracking}
              aria-label={`Follow the person the run saw, number ${index + 1}`}
              onClick={() => give(area)}
            >
              {index + 1}
            </Button>
          ))}
        </div>
      )}

      <section aria-label="What to follow" className="flex flex-col gap-2">
        <h3 className="text-sm font-medium">What to follow</h3>
        {draft.map((each, index) => (
          <div key={each.id} className="flex flex-wrap items-center gap-2 text-sm">
            <input
              type="radio"
              name="subject"
              aria-label={`Draw boxes for ${names[index]}`}
              checked={subject?.id === each.id}
              disabled={tracking}
              onChange={() => store.chooseSubjects(draft, each.id)}
            />
            <Input
              className="h-8 w-44"
              placeholder="Name (optional)"
              aria-label={`Name of ${names[index]}`}
              maxLength={NAME_LENGTH}
              value={each.label ?? ""}
              disabled={tracking}
              onChange={(event) => change(each.id, { label: event.target.value })}
            />
            <select
              aria-label="What kind of thing it is"
              className="h-8 rounded-md border bg-background px-2"
              value={each.kind in SUBJECT_KINDS ? each.kind : "object"}
              disabled={tracking}
              onChange={(event) => change(each.id, { kind: event.target.value as SubjectKind })}
            >
              {Object.entries(SUBJECT_KINDS).map(([kind, label]) => (
                <option key={kind} value={kind}>
                  {label}
                </option>
              ))}
            </select>
            <span className="text-muted-foreground">{boxCountText(each.anchors.length)}</span>
            <Button
              variant="ghost"
              size="sm"
              disabled={tracking}
              onClick={() =>
                store.chooseSubjects(
                  draft.filter((other) => other.id !== each.id),
                  selected === each.id ? null : selected,
                )
              }
            >
              Stop following {names[index]}
            </Button>
          </div>
        ))}
        {draft.length < MOST_SUBJECTS ? (
          <Button
            variant="outline"
            size="sm"
            className="self-start"
            disabled={tracking}
            onClick={() => {
              const added = addSubject(draft);
              if (added) store.chooseSubjects(added.draft, added.selected);
            }}
          >
            {draft.length === 0 ? "Add a subject" : "Add another subject"}
          </Button>
        ) : (
          <p className="text-xs text-muted-foreground">Up to {MOST_SUBJECTS} subjects are followed at once.</p>
        )}
      </section>

      <StretchSection flow={flow} pinMs={pinMs} stretch={stretch} />

      {[warning, status].map((text) =>
        text ? (
          <Alert key={text} tone="warning">
            {text}
          </Alert>
        ) : null,
      )}
      {flow.failure && (
        <Alert role="alert" tone="destructive">
          {flow.failure}
        </Alert>
      )}

      {tracking ? (
        <div className="flex flex-col gap-2">
          <p role="status" className="text-sm">
            {followingText(flow.progress)}
          </p>
          <TrackingProgress progress={flow.progress} />
          <DialogFooter>
            <Button variant="outline" onClick={onHide}>
              Keep editing
            </Button>
            <Button variant="destructive" onClick={() => run("follow.cancel")}>
              Stop
            </Button>
          </DialogFooter>
        </div>
      ) : (
        <DialogFooter>
          <Button variant="outline" onClick={() => store.stopChoosing()}>
            Cancel
          </Button>
          <Button
            aria-disabled={followReason !== null}
            title={followReason ?? undefined}
            className={followReason ? "opacity-50" : undefined}
            onClick={() => run("follow.track")}
          >
            Follow
          </Button>
        </DialogFooter>
      )}
    </DialogContent>
  );
}
