// What is chosen on the stage and the timeline right now: the selection, the pane, the crop, the solo
// track, the clipboard. None of it outlives the open clip.
import { type EditorView } from "../model/editor-view";
import type { Overlay } from "../model/document-layers";
import { type Selection, selectedIds, selectionOf } from "../model/selection";
import { toggled } from "./settings";
import { type EditorChoices, type PictureSize, type SoundTrack } from "./store-types";

const NOTHING_CHOSEN: EditorChoices = {
  selection: { kind: "none" },
  soloed: null,
  theatre: false,
  reframing: false,
  cropping: null,
  pane: null,
  chosenPane: null,
  croppingPane: null,
  pictures: {},
  clipboard: null,
};

function hasTrack(view: EditorView, track: SoundTrack): boolean {
  const layer = (kind: string) => view.audio.layers.some((each) => each.kind === kind);
  switch (track) {
    case "audio":
      return true;
    case "voiceover":
      return layer("voiceover");
    case "music":
      return view.audio.music !== null || layer("music");
    case "sfx":
      return layer("effect");
  }
}

/** What the choices need of their store. */
export interface ChoicesHost {
  view: () => EditorView;
  changed: () => void;
}

export class Choices {
  private state: EditorChoices = NOTHING_CHOSEN;

  constructor(private readonly host: ChoicesHost) {}

  /** The choices as shown over `view`: a solo ends once its track is gone. */
  shown(view: EditorView): EditorChoices {
    if (this.state.soloed && !hasTrack(view, this.state.soloed)) this.state = { ...this.state, soloed: null };
    return this.state;
  }

  private set<K extends keyof EditorChoices>(name: K, value: EditorChoices[K]) {
    this.state = { ...this.state, [name]: value };
    this.host.changed();
  }

  setSoloed(track: SoundTrack | null) {
    this.set("soloed", track);
  }

  setTheatre(on: boolean) {
    this.set("theatre", on);
  }

  setPane(pane: string | null) {
    this.set("pane", pane);
  }

  choosePane(pane: number | null) {
    this.set("chosenPane", pane);
  }

  cropPane(pane: number | null) {
    this.set("croppingPane", pane);
  }

  setReframing(on: boolean) {
    this.state = { ...this.state, reframing: on, ...(on ? { cropping: null, pane: null, chosenPane: null } : {}) };
    this.host.changed();
  }

  setCropping(overlay: string | null) {
    this.state = {
      ...this.state,
      cropping: overlay,
      ...(overlay !== null ? { pane: null, reframing: false, selection: { kind: "overlay", id: overlay } } : {}),
    };
    this.host.changed();
  }

  select(selection: Selection) {
    const keepsCropping = selection.kind === "overlay" && selection.id === this.state.cropping;
    this.state = { ...this.state, selection, pane: null, cropping: keepsCropping ? this.state.cropping : null };
    this.host.changed();
  }

  toggleSelected(overlay: string) {
    this.set("selection", selectionOf(toggled(selectedIds(this.state.selection), overlay)));
  }

  /** The selected overlay of the view, or null. */
  selected(): Overlay | null {
    const selection = this.state.selection;
    if (selection.kind !== "overlay") return null;
    return this.host.view().overlays.find((overlay) => overlay.id === selection.id) ?? null;
  }

  copy(value: unknown) {
    this.set("clipboard", value);
  }

  notePicture(id: string, size: PictureSize) {
    const noted = this.state.pictures[id];
    if (size.width <= 0 || size.height <= 0) return;
    if (noted && noted.width === size.width && noted.height === size.height) return;
    this.set("pictures", { ...this.state.pictures, [id]: size });
  }
}
