// The B-roll tool: the videos laid over the clip, and how the chosen one shares the frame with the speaker.
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { Overlay } from "../../model/document-layers";
import { formatTimecode } from "../../model/timecode";
import { IdeasSection } from "../ideas/IdeasSection";
import { OverlayChoices } from "../OverlayChoices";
import { Section } from "../../kit/Section";
import { BrollFraming, framingName } from "./BrollFraming";
import { FootageFinder } from "./FootageFinder";

export function BrollPanel() {
  const { store, platform } = useEditor();
  const { view, selection } = useSnapshot();
  const broll = view.overlays.filter((overlay) => overlay.kind === "video");
  const chosen = selection.kind === "overlay" ? broll.find((overlay) => overlay.id === selection.id) : undefined;

  const choose = (overlay: Overlay) => {
    store.select({ kind: "overlay", id: overlay.id });
    // Selecting closes the open pane; the b-roll's framing is shown here.
    store.setPane("broll");
  };

  return (
    <div className="flex flex-col">
      <Section title="B-roll on the clip">
        <OverlayChoices
          overlays={broll}
          chosenId={chosen?.id ?? null}
          onChoose={choose}
          empty="No b-roll yet. A video is laid over the clip from the Media panel."
          name={(overlay) => overlay.path?.split(/[\\/]/).pop() ?? "B-roll"}
          detail={(overlay) => `${framingName(overlay)} · ${formatTimecode(overlay.range.start, view.source.frameRate)}`}
        />
      </Section>
      {chosen && <BrollFraming overlay={chosen} />}
      {platform.intelligence && <IdeasSection kind="footage" intelligence={platform.intelligence} />}
      <FootageFinder />
    </div>
  );
}
