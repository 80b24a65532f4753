import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { type Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { fillStartupPage } from "./src/layout/startup-page";

const themePath = fileURLToPath(new URL("./src/theme.css", import.meta.url));

function startupPage(): Plugin {
  return {
    name: "quesk-startup-page",
    transformIndexHtml: (html) => fillStartupPage(html, readFileSync(themePath, "utf8")),
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), startupPage()],
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  build: {
    // The native build embeds dist: one script, one stylesheet.
    cssCodeSplit: false,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    css: false,
    // Only a guard against a hang: a busy machine may run a case slowly.
    testTimeout: 60_000,
  },
});
