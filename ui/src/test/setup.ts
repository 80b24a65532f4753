import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { installMedia, resetMedia } from "./media";

installMedia();
// A slow machine must not fail a query that waits for an answer.
configure({ asyncUtilTimeout: 30_000 });

afterEach(() => {
  cleanup();
  resetMedia();
  localStorage.clear();
  // The screen lives in the address; each test starts from none.
  window.history.replaceState(null, "", "/");
  delete window.__QUESK__;
});

// Radix primitives ask for these, which jsdom lacks.
Element.prototype.scrollIntoView = () => undefined;
Element.prototype.hasPointerCapture = () => false;
Element.prototype.releasePointerCapture = () => undefined;
