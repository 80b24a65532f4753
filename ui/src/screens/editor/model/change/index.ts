// Edits as the engine takes them: each edit compiled to a change and its undo, merged and named.
export {
  type WireRange,
  type WireAudio,
  type WireBox,
  type WireFraming,
  type WireSequenceClip,
  type WireOverlay,
  type WireLayer,
  type WireMusic,
  type WireFiller,
  type WireMix,
  type WireMarker,
  type WireManualFraming,
  type WireFollowAnchor,
  type WireFollow,
  type WordColour,
  type WordText,
  type WordHidden,
  type WordTiming,
  type BreakKind,
  type CaptionBreak,
  type WireChange,
  type ChangeEntry,
} from "./wire";
export { type EditCommand } from "./edit-command";
export {
  roundTo,
  clampZoom,
  maxPunchForZoom,
  clampPunch,
  NEUTRAL_COLOUR,
  sequenceClipWire,
  overlayWire,
  layerWire,
  musicWire,
  fillerWire,
  mixWire,
  markerWire,
  manualFramingWire,
  followWire,
} from "./wire-forms";
export {
  mediaPaths,
  viewCuts,
  viewSpan,
  viewSequence,
  uncutParts,
  isBuiltFromPieces,
  piecesAfterCuts,
  sequenceWire,
} from "./view-timeline";
export { highlightColour, ownColour } from "./words";
export { compileChange } from "./compile";
export { mergeChanges } from "./merge";
export { describeChange, NAMELESS_CHANGES, changeNeedsRender, changeDerivesView } from "./naming";
