// A template given to the open clip: its layout, and its brand kit's look or else its caption style.
import type { AdoptedKit } from "@/lib/brand-kits";
import type { EditorView } from "./editor-view";
import type { EditCommand } from "./change";
import { kitLookChange } from "./kit-look";
import { layOut } from "./sequence";

/** A template the user may give the clip: its layout and its caption style or brand kit. */
export interface TemplateChoice {
  id: string;
  name: string;
  layout: string | null;
  captionStyle: string | null;
  brandKitId: number | null;
}

/** The cuts framed by a layout of their own other than the template's: they keep theirs. */
export const cutsKeepingTheirLayout = (view: EditorView, layout: string | null) =>
  layout === null ? [] : view.sequence.filter((cut) => cut.framing.kind === "layout" && cut.framing.layout !== layout);

/**
 * The one edit that gives the clip the template, or null when it already looks that way. The
 * template's caption style stands in for its kit's when the kit names none.
 */
export function templateChange(
  view: EditorView,
  template: TemplateChoice,
  kit: AdoptedKit | null,
  lengthMs: number,
): EditCommand | null {
  const commands: EditCommand[] = [];
  if (template.layout !== null && (view.frame.layout !== template.layout || view.frame.manual || view.follow))
    commands.push({ kind: "layout", layout: template.layout });
  const adopted = kit ?? { kit: {}, logo: null, music: null };
  const look = kitLookChange(
    view,
    { ...adopted, kit: { ...adopted.kit, caption_style: adopted.kit.caption_style ?? template.captionStyle } },
    lengthMs,
  );
  if (look?.kind === "batch") commands.push(...look.commands);
  if (commands.length === 0) return null;
  return { kind: "batch", commands, describing: `applying “${template.name}”` };
}

/** The cuts that kept a layout of their own given the template's. */
export function giveCutsTheLayout(view: EditorView, layout: string): EditCommand | null {
  const keeping = new Set(cutsKeepingTheirLayout(view, layout).map((cut) => cut.id));
  if (keeping.size === 0) return null;
  return {
    kind: "sequence",
    clips: layOut(
      view.sequence.map((cut) => (keeping.has(cut.id) ? { ...cut, framing: { kind: "layout", layout, frame: null } } : cut)),
    ),
    describing: "giving cuts the template’s layout",
  };
}
