// Compilers of the captions' look and of single words' colour and text.
import { lookToWire } from "../look-wire";
import { same } from "./wire-forms";
import { ownColour } from "./words";
import { entry, type Compilers } from "./compiler";

export const captionsCompilers: Compilers<
  "captionStyle" | "captionPlacement" | "captionsEnabled" | "colourWord" | "correctWord" | "captionHighlights" | "captionLook"
> = {
  captionStyle(command, view) {
    const present = view.captions.style;
    if (present === null || present === command.style) return null;
    return entry("restyling", { caption_style: command.style }, { caption_style: present });
  },
  captionPlacement(command, view) {
    const present = view.captions.placement;
    if (present === command.placement) return null;
    return entry("moving the captions", { caption_placement: command.placement }, { caption_placement: present ?? 0.72 });
  },
  captionsEnabled(command, view) {
    if (command.enabled === view.captions.enabled) return null;
    return entry("changing the captions", { captions_enabled: command.enabled }, { captions_enabled: view.captions.enabled });
  },
  colourWord(command, view) {
    const word = view.captions.phrases[command.phrase]?.words[command.word];
    if (!word) return null;
    const own = ownColour(word, view.captions.highlights);
    if (own === command.color) return null;
    const { phrase, word: index } = command;
    return entry(
      "colouring a word",
      { word_colors: [{ phrase, word: index, color: command.color }] },
      { word_colors: [{ phrase, word: index, color: own }] },
    );
  },
  correctWord(command, view) {
    const word = view.captions.phrases[command.phrase]?.words[command.word];
    if (!word || word.text === command.text) return null;
    const { phrase, word: index } = command;
    return entry(
      "correcting a word",
      { word_text: [{ phrase, word: index, text: command.text }] },
      { word_text: [{ phrase, word: index, text: word.text }] },
    );
  },
  captionHighlights(command, view) {
    const wanted = command.highlights.map((highlight) => ({ text: highlight.text.trim(), color: highlight.color }));
    const present = view.captions.highlights.map((highlight) => ({ text: highlight.text, color: highlight.color }));
    return same(wanted, present)
      ? null
      : entry("changing the highlighted words", { caption_highlights: wanted }, { caption_highlights: present });
  },
  captionLook(command, view) {
    const wanted = lookToWire(command.look);
    const present = lookToWire(view.captions.look);
    return same(wanted, present) ? null : entry("restyling the captions", { caption_look: wanted }, { caption_look: present });
  },
};
