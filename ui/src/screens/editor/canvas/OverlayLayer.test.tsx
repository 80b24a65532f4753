import { act, fireEvent, screen } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { Overlay } from "../model/document-layers";
import { makeDocument, overlay } from "../model/document-fixture";
import { renderPanel } from "../frame/test-editor";
import { OverlayLayer } from "./OverlayLayer";
import { standInPointerEvents } from "@/test/pointer-events";

beforeAll(() => {
  standInPointerEvents();
});

afterAll(() => {
  vi.unstubAllGlobals();
});

const SIZE = 1000;
const AREA = { x: 0.1, y: 0.3, width: 0.2, height: 0.1 };
const NO_SAFE_ZONES = { top: 0, bottom: 0, left: 0, right: 0 };

function drawLayer(members: Partial<Overlay> = {}, locked: boolean = false) {
  const track = members.kind === "video" ? "broll" : "overlay";
  const base = makeDocument();
  const document = makeDocument({
    frame: { ...base.frame, safeZones: NO_SAFE_ZONES },
    overlays: [overlay(0, { placement: "rect", area: AREA, ...members })],
  });
  const editor = renderPanel(<OverlayLayer t={500} width={SIZE} height={SIZE} moving={false} mixer={null} />, { document });
  if (locked) act(() => editor.store.toggleLock(track));
  return editor;
}

const handle = () => document.querySelector<HTMLElement>('[data-slot="overlay-handle"]');

/** A press at (x, y) px, a move by (dx, dy) and, unless it is left held, the release. */
function drag(target: Element, dx: number, dy: number, { alt = false, release = true } = {}) {
  fireEvent.pointerDown(target, { button: 0, clientX: 200, clientY: 350, pointerId: 1 });
  fireEvent.pointerMove(target, { clientX: 200 + dx, clientY: 350 + dy, altKey: alt, pointerId: 1 });
  if (release) fireEvent.pointerUp(target, { clientX: 200 + dx, clientY: 350 + dy, altKey: alt, pointerId: 1 });
}

describe("placing an overlay on the stage", () => {
  it.each([
    ["a drag moves it", 200, 100, false, { ...AREA, x: 0.3, y: 0.4 }],
    ["its centre snaps onto the frame's centre line", 295, 0, false, { ...AREA, x: 0.4 }],
    ["with Alt it does not snap", 295, 0, true, { ...AREA, x: 0.395 }],
    ["it stays inside the frame", 2000, 0, false, { ...AREA, x: 0.8 }],
  ])("%s, stored as one edit", (_name, dx, dy, alt, area) => {
    const { store } = drawLayer();
    drag(handle()!, dx, dy, { alt });
    const { view, history, selection } = store.snapshot();
    expect(view.overlays[0].area).toEqual(area);
    expect(history).toEqual(["moving an overlay"]);
    expect(selection).toEqual({ kind: "overlay", id: "overlay-0" });
  });

  it("resizes by a corner with the opposite corner fixed, not below 0.05", () => {
    const { store } = drawLayer();
    fireEvent.pointerDown(handle()!, { button: 0, clientX: 200, clientY: 350, pointerId: 1 });
    fireEvent.pointerUp(handle()!, { clientX: 200, clientY: 350, pointerId: 1 });
    drag(screen.getByRole("button", { name: "Resize bottom right" }), -500, 30);
    expect(store.snapshot().view.overlays[0].area).toEqual({ x: 0.1, y: 0.3, width: 0.05, height: 0.13 });
  });

  it("shows the place while dragging and keeps nothing after Escape", () => {
    const { store } = drawLayer();
    drag(handle()!, 200, 0, { release: false });
    expect(Number.parseFloat(handle()!.style.left)).toBeCloseTo(30, 6);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.pointerUp(handle()!, { clientX: 400, clientY: 350, pointerId: 1 });
    expect(Number.parseFloat(handle()!.style.left)).toBeCloseTo(10, 6);
    expect(store.snapshot().history).toEqual([]);
  });

  it("stores nothing for a press that does not move it", () => {
    const { store } = drawLayer();
    drag(handle()!, 0, 0);
    expect(store.snapshot().history).toEqual([]);
  });

  it.each([
    ["on a locked track", {}, true],
    ["for b-roll framed against the speaker", { kind: "video", framing: { kind: "split" as const } }, false],
  ])("offers nothing to drag %s", (_name, members, locked) => {
    drawLayer(members, locked);
    expect(handle()).toBeNull();
  });

  it("shows a dashed box named for a picture whose file is not here", () => {
    drawLayer({ path: null, url: null });
    expect(screen.getByRole("img", { name: "Image overlay" }).textContent).toBe("Image");
  });
});

describe("the speaker's window beside picture-in-picture b-roll", () => {
  const SPEAKER = { x: 0.04, y: 0.04, width: 0.36, height: 0.36 };
  const pictureInPicture = {
    kind: "video",
    placement: "fill",
    area: null,
    framing: { kind: "picture_in_picture", speaker: SPEAKER },
  } as const;
  const speakerHandle = () => document.querySelector<HTMLElement>('[data-slot="speaker-handle"]');

  it("moves like an overlay, stored as the overlay's framing", () => {
    const { store } = drawLayer(pictureInPicture);
    drag(speakerHandle()!, 300, 100);
    const { view, history } = store.snapshot();
    expect(view.overlays[0].framing).toEqual({ kind: "picture_in_picture", speaker: { ...SPEAKER, x: 0.34, y: 0.14 } });
    expect(view.overlays[0].placement).toBe("fill");
    expect(history).toEqual(["moving an overlay"]);
  });

  it("resizes by a corner once its b-roll is selected", () => {
    const { store } = drawLayer(pictureInPicture);
    fireEvent.pointerDown(speakerHandle()!, { button: 0, clientX: 200, clientY: 350, pointerId: 1 });
    fireEvent.pointerUp(speakerHandle()!, { clientX: 200, clientY: 350, pointerId: 1 });
    drag(screen.getByRole("button", { name: "Resize bottom right" }), 100, 200);
    expect(store.snapshot().view.overlays[0].framing).toEqual({
      kind: "picture_in_picture",
      speaker: { ...SPEAKER, width: 0.46, height: 0.56 },
    });
  });

  it.each([
    ["a split, whose speaker keeps the bottom half", { kind: "video", framing: { kind: "split" as const } }, false],
    ["a locked track", pictureInPicture, true],
  ])("offers nothing to drag for %s", (_name, members, locked) => {
    drawLayer(members, locked);
    expect(speakerHandle()).toBeNull();
  });
});
