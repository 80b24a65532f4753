// Compilers of what lies on the clip: overlays, markers, and its title and description.
import { markerWire, overlayWire, same } from "./wire-forms";
import { entry, type Compilers } from "./compiler";

export const clipCompilers: Compilers<"overlays" | "markers" | "wording"> = {
  overlays(command, view) {
    const wanted = command.overlays.map(overlayWire);
    const present = view.overlays.map(overlayWire);
    return same(wanted, present) ? null : entry(command.describing, { overlays: wanted }, { overlays: present });
  },
  markers(command, view) {
    const wanted = command.markers.map(markerWire);
    const present = view.markers.map(markerWire);
    return same(wanted, present) ? null : entry(command.describing, { markers: wanted }, { markers: present });
  },
  wording(command, view) {
    const { clip } = view;
    if (
      command.title === clip.title &&
      command.description === clip.description &&
      command.hashtags.join(" ") === clip.hashtags.join(" ")
    )
      return null;
    return entry(
      "renaming",
      { title: command.title, description: command.description, hashtags: [...command.hashtags] },
      { title: clip.title, description: clip.description, hashtags: [...clip.hashtags] },
    );
  },
};
