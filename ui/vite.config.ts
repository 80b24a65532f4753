import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { type Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { faviconSvg, fillStartupPage } from "./src/layout/startup-page";
import { EDITOR_FONT_FOLDER, editorFontFiles, fallbackFontConfig } from "./src/screens/editor/model/typeface-files";

const themePath = fileURLToPath(new URL("./src/theme.css", import.meta.url));

function startupPage(): Plugin {
  return {
    name: "quesk-startup-page",
    transformIndexHtml: (html) => fillStartupPage(html, readFileSync(themePath, "utf8")),
    // A browser asks for an icon on every load; without one it asks for a file that is not there.
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "favicon.svg", source: faviconSvg() });
    },
  };
}

/** Copies the editor's font files from their packages into the public folder, which the build puts in dist. */
function editorFonts(): Plugin {
  const root = fileURLToPath(new URL(".", import.meta.url));
  return {
    name: "quesk-editor-fonts",
    // Tests read no fonts, and must not empty the folder under a build running beside them.
    apply: (_config, { mode }) => mode !== "test",
    // Runs before the public folder is copied or served; files of faces no longer listed go.
    buildStart() {
      const folder = join(root, "public", EDITOR_FONT_FOLDER);
      rmSync(folder, { recursive: true, force: true });
      mkdirSync(folder, { recursive: true });
      for (const { packageName, file } of editorFontFiles()) {
        copyFileSync(join(root, "node_modules", packageName, "files", file), join(folder, file));
      }
      writeFileSync(join(folder, "fonts.conf"), fallbackFontConfig());
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), startupPage(), editorFonts()],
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
