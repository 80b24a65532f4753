import js from "@eslint/js";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// The clip editor's layers, bottom first. A folder imports from its own layer and the ones below it,
// never from a layer above; the views (one layer) never import each other.
const EDITOR = "./src/screens/editor";
const EDITOR_LAYERS = [
  ["model"],
  ["host"],
  ["session"],
  ["commands"],
  ["kit"],
  ["transcript", "timeline", "canvas", "panels"],
  ["frame"],
];

const editorZones = EDITOR_LAYERS.flatMap((layer, rank) =>
  layer.flatMap((folder) => {
    const above = [...EDITOR_LAYERS.slice(rank + 1).flat(), ...layer.filter((other) => other !== folder)];
    return above.map((higher) => ({
      target: `${EDITOR}/${folder}`,
      from: `${EDITOR}/${higher}`,
      message: `${folder}/ may not import ${higher}/: see the editor's layers in eslint.config.js.`,
    }));
  }),
);

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    rules: {
      // Members taken out with a rest pattern, and names starting with "_", are unused on purpose.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { ignoreRestSiblings: true, argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "import-x": importX },
    settings: {
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [
        createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".json"], tsconfig: { configFile: "./tsconfig.json" } }),
      ],
    },
    rules: { "import-x/no-cycle": "error" },
  },
  {
    // A view's tests may mount the whole editor around it.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["**/*.test.{ts,tsx}"],
    rules: { "import-x/no-restricted-paths": ["error", { zones: editorZones }] },
  },
  {
    // The script that runs before the bundle, as the browser loads it.
    files: ["public/**/*.js"],
    languageOptions: { sourceType: "script", globals: { window: "readonly", document: "readonly", localStorage: "readonly" } },
  },
);
