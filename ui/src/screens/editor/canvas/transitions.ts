// What the preview draws during a transition: the leaving and the entering
// piece, each with its opacity, shift, scale and the part of the frame it shows,
// in drawing order over black.

export type Clip = { kind: "rect"; x: number; y: number; width: number; height: number } | { kind: "circle"; radius: number };

export interface Layer {
  piece: "leaving" | "entering";
  opacity: number;
  /** Shift in px. */
  dx: number;
  dy: number;
  /** About the frame's centre. */
  scale: number;
  clip: Clip | null;
}

const layer = (piece: Layer["piece"], change: Partial<Omit<Layer, "piece">> = {}): Layer => ({
  piece,
  opacity: 1,
  dx: 0,
  dy: 0,
  scale: 1,
  clip: null,
  ...change,
});

type Drawing = (progress: number, width: number, height: number) => Layer[];

const crossfade: Drawing = (p) => [layer("leaving"), layer("entering", { opacity: p })];

const DRAWINGS: Readonly<Record<string, Drawing>> = {
  crossfade,
  // Drawn as a crossfade: the preview does not pixelate.
  pixelize: crossfade,
  dip_to_black: (p) => (p < 0.5 ? [layer("leaving", { opacity: 1 - 2 * p })] : [layer("entering", { opacity: 2 * p - 1 })]),
  wipe_left: (p, width, height) => [
    layer("leaving"),
    layer("entering", { clip: { kind: "rect", x: width - p * width, y: 0, width: p * width, height } }),
  ],
  wipe_right: (p, width, height) => [
    layer("leaving"),
    layer("entering", { clip: { kind: "rect", x: 0, y: 0, width: p * width, height } }),
  ],
  slide_left: (p, width) => [layer("leaving", { dx: -p * width }), layer("entering", { dx: width - p * width })],
  slide_right: (p, width) => [layer("leaving", { dx: p * width }), layer("entering", { dx: p * width - width })],
  slide_up: (p, _width, height) => [layer("leaving", { dy: -p * height }), layer("entering", { dy: height - p * height })],
  circle_open: (p, width, height) => [
    layer("leaving"),
    layer("entering", { clip: { kind: "circle", radius: (p * Math.hypot(width, height)) / 2 } }),
  ],
  zoom_in: (p) => [layer("entering"), layer("leaving", { scale: 1 + p, opacity: 1 - p })],
};

/** The layers of a transition of `kind` at progress p (0 to 1) on a frame of width × height px. */
export function transitionLayers(kind: string, progress: number, width: number, height: number): Layer[] {
  const p = Math.min(Math.max(progress, 0), 1);
  const drawing = Object.hasOwn(DRAWINGS, kind) ? DRAWINGS[kind] : crossfade;
  return drawing(p, width, height);
}
