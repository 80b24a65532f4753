import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { confirmDialog } from "./shell-facilities";

describe("a question asked of the user", () => {
  it.each([
    [true, []],
    [false, [{ message: "Delete it?", okLabel: "Delete", cancelLabel: "Cancel" }]],
  ])("is asked by the browser when the page shows its own dialogs (%s)", async (pageChooses, native) => {
    const fake = installFakeBridge({
      "plugin:app|facilities": () => ({ window: !pageChooses, page_chooses: pageChooses }),
      "plugin:dialog|message": () => true,
    });
    const asked = vi.spyOn(window, "confirm").mockReturnValue(true);
    await expect(confirmDialog("Delete it?", { okLabel: "Delete" })).resolves.toBe(true);
    expect(asked).toHaveBeenCalledTimes(pageChooses ? 1 : 0);
    expect(fake.callsOf("plugin:dialog|message")).toEqual(native);
    asked.mockRestore();
  });
});
