import { afterAll, beforeAll, vi } from "vitest";

/** jsdom has no pointer events: a mouse event with a pointer id stands in, and there is no capture to set. */
export function standInForPointers() {
  beforeAll(() => {
    class TestPointerEvent extends MouseEvent {
      pointerId: number;
      constructor(type: string, init: PointerEventInit = {}) {
        super(type, init);
        this.pointerId = init.pointerId ?? 0;
      }
    }
    vi.stubGlobal("PointerEvent", TestPointerEvent);
    Element.prototype.setPointerCapture = () => undefined;
  });

  afterAll(() => {
    vi.unstubAllGlobals();
  });
}
