import { describe, expect, it } from "vitest";
import { soundLayer } from "./document-fixture";
import { type FoundSound, foundSoundLayer } from "./found-sound";

const sound = (durationMs: number): FoundSound => ({
  id: "s1",
  title: "Rain",
  preview: "https://stock.test/rain.mp3",
  download: "https://stock.test/rain.wav",
  durationMs,
  credit: "Someone",
});
const fetched = (durationMs: number | null) => ({ path: "/media/rain.wav", url: "asset://localhost/media/rain.wav", durationMs });

describe("a found sound laid under the clip", () => {
  it.each([
    ["the fetched file's length first", 3_000, 8_000, 1_000, { start: 1_000, end: 4_000 }],
    ["the library's length when the file has none", null, 8_000, 1_000, { start: 1_000, end: 9_000 }],
    ["five seconds when neither knows", null, 0, 1_000, { start: 1_000, end: 6_000 }],
    ["cut at the timeline's end", null, 8_000, 10_000, { start: 10_000, end: 12_000 }],
  ])("takes %s", (_case, fileMs, libraryMs, playheadMs, range) => {
    const { layer } = foundSoundLayer([], fetched(fileMs), sound(libraryMs), "music", { playheadMs, timelineEndMs: 12_000 });
    expect(layer.range).toEqual(range);
  });

  it("is numbered after the layers there and laid with the defaults in one edit", () => {
    const layers = [soundLayer(0), soundLayer(1)];
    const { edit, layer } = foundSoundLayer(layers, fetched(2_000), sound(2_000), "effect", {
      playheadMs: 0,
      timelineEndMs: 12_000,
    });
    expect(layer).toEqual({
      id: "layer-2",
      kind: "effect",
      path: "/media/rain.wav",
      url: "asset://localhost/media/rain.wav",
      range: { start: 0, end: 2_000 },
      fromMs: 0,
      gainDb: 0,
      fadeInMs: 0,
      fadeOutMs: 0,
      muted: false,
      envelope: [],
      beatsMs: [],
    });
    expect(edit).toEqual({ kind: "audioLayers", layers: [...layers, layer], describing: "laying sound over it" });
  });
});
