import { describe, expect, it } from "vitest";
import type { AdoptedKit } from "@/lib/brand-kits";
import { compileChange, type EditCommand } from "./change";
import type { ClipDocument } from "./document";
import type { Overlay } from "./document-layers";
import { makeDocument, overlay } from "./document-fixture";
import { kitLookChange } from "./kit-look";
import { lookFromWire } from "./look-wire";

const LENGTH = 30_000;
const LOGO = { path: "/brand/mark.png", url: "asset://localhost/brand/mark.png" };
const MUSIC = { path: "/brand/bed.mp3", url: "asset://localhost/brand/bed.mp3" };

/** A kit in its stored form: the defaults the store fills in, under these members. */
const kit = (members: Record<string, unknown> = {}) => ({
  id: 4,
  name: "Studio",
  caption_style: null,
  text: null,
  highlight: null,
  outline: null,
  uppercase: null,
  scale: null,
  logo_corner: "top_right",
  logo_scale: 0.12,
  logo_opacity: 1,
  music_gain: -18,
  ducking: true,
  ...members,
});

const adopted = (members: Record<string, unknown> = {}, files: Partial<Omit<AdoptedKit, "kit">> = {}): AdoptedKit => ({
  kit: kit(members),
  logo: null,
  music: null,
  ...files,
});

const watermark = (members: Partial<Overlay> = {}) =>
  overlay(0, {
    id: "overlay-0",
    path: LOGO.path,
    placement: "corner",
    corner: "top_right",
    scale: 0.12,
    opacity: 1,
    range: { start: 0, end: LENGTH },
    motion: { enter: "fade", exit: "fade", ms: 600 },
    ...members,
  });

const inner = (change: EditCommand | null) => (change?.kind === "batch" ? change.commands : []);
const ofKind = <K extends EditCommand["kind"]>(change: EditCommand | null, kind: K) =>
  inner(change).find((command): command is Extract<EditCommand, { kind: K }> => command.kind === kind);

describe("the kit look change", () => {
  it("gives every part of the kit in one batch named after the kit, in order", () => {
    const change = kitLookChange(
      makeDocument(),
      adopted(
        { caption_style: "neon", text: "#FEF3C7", highlight: "#FFD60AAA", outline: "#112233", uppercase: true, scale: 1.2 },
        {
          logo: LOGO,
          music: MUSIC,
        },
      ),
      LENGTH,
    );
    expect(change).toMatchObject({ kind: "batch", describing: "applying “Studio”" });
    expect(inner(change).map((command) => command.kind)).toEqual(["captionStyle", "captionLook", "overlays", "music"]);
    expect(ofKind(change, "captionLook")?.look).toMatchObject({
      textColor: "#fef3c7",
      highlightColor: "#ffd60a",
      outlineColor: "#112233",
      uppercase: true,
      scale: 1.2,
    });
    expect(ofKind(change, "music")).toEqual({
      kind: "music",
      path: MUSIC.path,
      gainDb: -18,
      duck: true,
      fadeInMs: 500,
      fadeOutMs: 800,
    });
  });

  it.each<[string, Partial<ClipDocument>, Record<string, unknown>, Partial<Omit<AdoptedKit, "kit">>]>([
    ["a kit of only a name", {}, {}, {}],
    ["the same style", {}, { caption_style: "bold" }, {}],
    [
      "a look already given",
      { captions: { ...makeDocument().captions, look: lookFromWire({ text_color: "#fef3c7", uppercase: false }) } },
      { text: "#FEF3C7ff", uppercase: false },
      {},
    ],
    ["the same watermark", { overlays: [watermark()] }, {}, { logo: LOGO }],
    [
      "the same music bed",
      {
        audio: {
          ...makeDocument().audio,
          music: { ...MUSIC, gainDb: -18, ducking: true, fadeInMs: 0, fadeOutMs: 0, beatsMs: [], durationMs: null },
        },
      },
      {},
      { music: MUSIC },
    ],
  ])("changes nothing for %s", (_case, document, members, files) => {
    expect(kitLookChange(makeDocument(document), adopted(members, files), LENGTH)).toBeNull();
  });

  it.each<[string, Overlay[], Record<string, unknown>, Partial<Overlay>]>([
    [
      "replaces a full-length corner picture in place, keeping its id and motion",
      [
        overlay(0, { placement: "fill" }),
        watermark({ id: "overlay-1", path: "/old.png", range: { start: -5, end: LENGTH + 5 } }),
      ],
      { logo_corner: "bottom_left", logo_scale: 0.2, logo_opacity: 0.5 },
      { id: "overlay-1", corner: "bottom_left", scale: 0.2, opacity: 0.5, motion: { enter: "fade", exit: "fade", ms: 600 } },
    ],
    [
      "adds one after a corner picture that does not last the whole clip",
      [watermark({ range: { start: 0, end: LENGTH - 1 } })],
      {},
      { id: "overlay-1", corner: "top_right", motion: { enter: "none", exit: "none", ms: 400 } },
    ],
    ["puts a watermark of an unknown corner top right", [], { logo_corner: "middle" }, { id: "overlay-0", corner: "top_right" }],
  ])("%s", (_case, overlays, members, expected) => {
    const change = kitLookChange(makeDocument({ overlays }), adopted(members, { logo: LOGO }), LENGTH);
    const placed = ofKind(change, "overlays")!;
    expect(placed.describing).toBe("adding the watermark");
    expect(placed.overlays).toHaveLength(overlays.length + (overlays.some((each) => each.id === expected.id) ? 0 : 1));
    expect(placed.overlays.find((each) => each.id === expected.id)).toMatchObject({
      kind: "image",
      path: LOGO.path,
      url: LOGO.url,
      placement: "corner",
      range: { start: 0, end: LENGTH },
      fromMs: 0,
      crop: { x: 0.5, y: 0.5, zoom: 1 },
      ...expected,
    });
  });

  it("keeps the fades of the music already there and takes the kit's level and ducking", () => {
    const music = {
      path: "/old.mp3",
      url: null,
      gainDb: 0,
      ducking: false,
      fadeInMs: 1200,
      fadeOutMs: 300,
      beatsMs: [],
      durationMs: null,
    };
    const change = kitLookChange(
      makeDocument({ audio: { ...makeDocument().audio, music } }),
      adopted({ music_gain: -24, ducking: false }, { music: MUSIC }),
      LENGTH,
    );
    expect(ofKind(change, "music")).toMatchObject({ path: MUSIC.path, gainDb: -24, duck: false, fadeInMs: 1200, fadeOutMs: 300 });
  });

  it("compiles to one change whose way back restores style, look, overlays and music", () => {
    const document = makeDocument();
    const change = kitLookChange(
      document,
      adopted({ caption_style: "neon", text: "#ffffff" }, { logo: LOGO, music: MUSIC }),
      LENGTH,
    )!;
    const { forward, backward } = compileChange(change, document)!;
    expect(Object.keys(forward).sort()).toEqual(["caption_look", "caption_style", "music", "overlays"]);
    expect(backward).toMatchObject({ caption_style: "bold", caption_look: {}, overlays: [], remove_music: true });
  });
});
