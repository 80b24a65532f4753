// Compilers of the clip's span, pieces, files and cuts.
import type { ClipDocument, StartEnd } from "../document";
import { type ChangeEntry, type WireChange } from "./wire";
import { rangeWire, same } from "./wire-forms";
import {
  isBuiltFromPieces,
  mediaPaths,
  piecesAfterCuts,
  roundedRange,
  sequenceWire,
  sequencesEqual,
  uncutParts,
  viewCuts,
  viewSequence,
  viewSpan,
} from "./view-timeline";
import { entry, type Compilers } from "./compiler";

function cutsBackward(view: ClipDocument): WireChange {
  const cuts = viewCuts(view);
  return cuts.length ? { cuts: cuts.map(rangeWire) } : { restore_cuts: true };
}

function compileCut(view: ClipDocument, ranges: readonly StartEnd[] | null): ChangeEntry | null {
  const restoring = ranges === null;
  const describing = restoring ? "restoring" : "cutting";
  const present = viewCuts(view);
  const cuts = (ranges ?? []).map(roundedRange);
  if (isBuiltFromPieces(view)) {
    const span = viewSpan(view);
    const clips = piecesAfterCuts(view, cuts, restoring ? [span] : present);
    if (!clips) return null;
    const paths = mediaPaths(view);
    return entry(describing, { sequence: sequenceWire(clips, paths) }, { sequence: sequenceWire(viewSequence(view), paths) });
  }
  if (restoring) return present.length ? entry(describing, { restore_cuts: true }, cutsBackward(view)) : null;
  if (same(cuts, present.map(roundedRange)) || !uncutParts(viewSpan(view), cuts).length) return null;
  return entry(describing, { cuts: cuts.map(rangeWire) }, cutsBackward(view));
}

export const timelineCompilers: Compilers<"trim" | "sequence" | "media" | "cut" | "restoreCuts"> = {
  trim(command, view) {
    const span = rangeWire(viewSpan(view));
    const wanted = rangeWire({ start: command.startMs, end: command.endMs });
    return same(wanted, span) ? null : entry("trimming", { ...wanted }, { ...span });
  },
  sequence(command, view) {
    const paths = mediaPaths(view);
    const present = viewSequence(view);
    if (sequencesEqual(command.clips, present, paths)) return null;
    return entry(
      command.describing,
      { sequence: sequenceWire(command.clips, paths) },
      { sequence: sequenceWire(present, paths) },
    );
  },
  media(command, view) {
    const paths = mediaPaths(view);
    if (command.clips === null && same(command.paths, paths)) return null;
    const forward: WireChange = { media: [...command.paths] };
    const backward: WireChange = { media: paths };
    if (command.clips) {
      forward.sequence = sequenceWire(command.clips, command.paths);
      backward.sequence = sequenceWire(viewSequence(view), paths);
    }
    return entry("adding a file", forward, backward);
  },
  cut(command, view) {
    return compileCut(view, command.ranges);
  },
  restoreCuts(_command, view) {
    return compileCut(view, null);
  },
};
