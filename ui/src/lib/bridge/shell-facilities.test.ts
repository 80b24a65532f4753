import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { confirmDialog, openDialog, setPageChooser } from "./shell-facilities";

// Where the page is shown: in the window, in a browser on a machine with a display
// (the program's own chooser opens there), and in a browser with no display at all.
const places = {
  window: { window: true, page_chooses: false, page_asks: false },
  "browser beside a display": { window: false, page_chooses: false, page_asks: true },
  "browser without a display": { window: false, page_chooses: true, page_asks: true },
};

describe("a question asked of the user", () => {
  it.each([
    ["window", false],
    ["browser beside a display", true],
    ["browser without a display", true],
  ] as const)("in the %s is asked by the browser: %s", async (place, byBrowser) => {
    const fake = installFakeBridge({
      "plugin:app|facilities": () => places[place],
      "plugin:dialog|message": () => true,
    });
    const asked = vi.spyOn(window, "confirm").mockReturnValue(true);
    await expect(confirmDialog("Delete it?", { okLabel: "Delete" })).resolves.toBe(true);
    expect(asked).toHaveBeenCalledTimes(byBrowser ? 1 : 0);
    expect(fake.callsOf("plugin:dialog|message")).toEqual(
      byBrowser ? [] : [{ message: "Delete it?", okLabel: "Delete", cancelLabel: "Cancel" }],
    );
    asked.mockRestore();
  });
});

describe("choosing a file", () => {
  it.each([
    ["window", true],
    ["browser beside a display", true],
    ["browser without a display", false],
  ] as const)("in the %s opens the program's own chooser: %s", async (place, programChooses) => {
    const fake = installFakeBridge({
      "plugin:app|facilities": () => places[place],
      "plugin:dialog|open": () => "/from/the/program.mp4",
    });
    const pageChooser = vi.fn(async () => ["/from/the/page.mp4"]);
    setPageChooser(pageChooser);
    try {
      await expect(openDialog({ title: "Choose a video" })).resolves.toEqual([
        programChooses ? "/from/the/program.mp4" : "/from/the/page.mp4",
      ]);
      expect(fake.callsOf("plugin:dialog|open")).toEqual(programChooses ? [{ options: { title: "Choose a video" } }] : []);
      expect(pageChooser).toHaveBeenCalledTimes(programChooses ? 0 : 1);
    } finally {
      setPageChooser(null);
    }
  });
});
