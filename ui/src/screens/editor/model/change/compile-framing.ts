// Compilers of how the picture is framed: layout, shape, framing by hand, following, the still and the video below.
import type { ClipDocument } from "../document";
import { type WireChange } from "./wire";
import { fillerWire, followWire, manualFramingWire, ms, rangeWire, same } from "./wire-forms";
import { viewSpan } from "./view-timeline";
import { entry, type Compilers } from "./compiler";

function followOrFraming(view: ClipDocument, fallback: WireChange): WireChange {
  if (view.frame.manual) return { framing: manualFramingWire(view.frame.manual) };
  if (view.follow) return { follow: followWire(view.follow) };
  return fallback;
}

export const framingCompilers: Compilers<"layout" | "aspectRatio" | "framing" | "follow" | "cover" | "filler"> = {
  layout(command, view) {
    const { frame, follow } = view;
    if (!frame.manual && !follow && frame.layout === command.layout) return null;
    const backward: WireChange = follow
      ? { layout: follow.automatic, follow: followWire(follow) }
      : frame.manual
        ? { layout: frame.manual.automatic, framing: manualFramingWire(frame.manual) }
        : { layout: frame.layout };
    return entry("reframing", { layout: command.layout }, backward);
  },
  aspectRatio(command, view) {
    if (command.aspectRatio === view.frame.aspectRatio) return null;
    return entry("reshaping", { aspect_ratio: command.aspectRatio }, { aspect_ratio: view.frame.aspectRatio });
  },
  framing(command, view) {
    const wanted = command.framing && manualFramingWire(command.framing);
    const present = view.frame.manual && manualFramingWire(view.frame.manual);
    if (!view.follow && same(wanted, present)) return null;
    return entry(
      command.describing,
      wanted ? { framing: wanted } : { restore_framing: true },
      followOrFraming(view, { restore_framing: true }),
    );
  },
  follow(command, view) {
    const wanted = command.following && followWire(command.following);
    const present = view.follow && followWire(view.follow);
    const span = rangeWire(viewSpan(view));
    const fit = command.fitTo && !view.sequence.length ? rangeWire(command.fitTo) : null;
    const fitted = fit && !same(fit, span) ? fit : null;
    if (same(wanted, present) && !fitted) return null;
    const forward: WireChange = wanted ? { follow: wanted } : { remove_follow: true };
    const backward: WireChange = present ? { follow: present } : followOrFraming(view, { remove_follow: true });
    if (fitted) {
      Object.assign(forward, fitted);
      Object.assign(backward, span);
    }
    return entry(command.describing, forward, backward);
  },
  cover(command, view) {
    const present = ms(view.cover?.atMs ?? 0);
    const wanted = ms(command.atMs);
    return wanted === present ? null : entry("choosing a still", { cover_ms: wanted }, { cover_ms: present });
  },
  filler(command, view) {
    const present = view.frame.filler && fillerWire(view.frame.filler);
    const backward: WireChange = present ? { filler: present } : { remove_filler: true };
    if (!command.filler) return present ? entry("taking the video below away", { remove_filler: true }, backward) : null;
    const wanted = fillerWire(command.filler);
    if (present && same(present, wanted)) return null;
    const describing = !present
      ? "putting a video below"
      : present.path === wanted.path
        ? "moving where the video below starts"
        : "changing the video below";
    return entry(describing, { filler: wanted }, backward);
  },
};
