import { fireEvent, render, screen } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { EditorHost } from "./EditorHost";

it("a clip whose document cannot be read says so and leads back to the project", async () => {
  installFakeBridge({
    opening_project: () => null,
    project_source: () => ({ path: "/videos/talk.mp4", on_disk: true, proxy: null }),
    clip_spec: () => {
      throw "that clip's document is damaged: EOF while parsing an object";
    },
  });
  const onClose = vi.fn();
  render(<EditorHost projectId="p1" rank={1} accountSync={false} accountName={null} onClose={onClose} />);

  const alert = await screen.findByRole("alert");
  expect(alert).toHaveTextContent("This clip could not be opened.");
  expect(alert).toHaveTextContent("that clip's document is damaged: EOF while parsing an object");
  fireEvent.click(screen.getByRole("button", { name: "Back to the project" }));
  expect(onClose).toHaveBeenCalledOnce();
});
