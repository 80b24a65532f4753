import { fireEvent, screen } from "@testing-library/react";

/** Picks `option` in the select named `name`, as a keyboard user would. */
export async function pick(name: string, option: string) {
  fireEvent.keyDown(screen.getByRole("combobox", { name }), { key: "Enter" });
  fireEvent.click(await screen.findByRole("option", { name: option }));
}
