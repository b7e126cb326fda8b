import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

const vendorChunks: [string, RegExp][] = [
  ["react", /\/node_modules\/(react|react-dom|scheduler)\//],
  ["motion", /\/node_modules\/(framer-motion|motion-dom|motion-utils)\//],
  ["query", /\/node_modules\/(@tanstack|zustand)\//],
  ["realtime", /\/node_modules\/pusher-js\//],
  ["dnd", /\/node_modules\/@dnd-kit\//],
];

function vendorChunk(id: string): string | undefined {
  return vendorChunks.find(([, pattern]) => pattern.test(id))?.[0];
}

/**
 * Fails the build when a script comes out with a character beyond ASCII. WebKit keeps a script's text
 * as the bytes it was served in only when all of them are ASCII; otherwise it holds a decoded copy as
 * well, at two bytes a character once one character does not fit in one. The minifier writes other
 * characters in strings as escapes (`esbuild.charset`), but not in regular expressions: write those
 * as escapes (`\u00b7`) in the source.
 */
function asciiScripts(): Plugin {
  return {
    name: "ascii-scripts",
    apply: "build",
    generateBundle(_, bundle) {
      for (const chunk of Object.values(bundle)) {
        if (chunk.type !== "chunk") continue;
        const at = chunk.code.search(/[^\p{ASCII}]/u);
        if (at >= 0) this.error(`${chunk.fileName} holds a character beyond ASCII: …${chunk.code.slice(Math.max(0, at - 60), at + 20)}…`);
      }
    },
  };
}

// The page is served to the desktop host from its private scheme and to tests from a
// plain static server, so every asset path stays relative to the page.
export default defineConfig({
  root: "frame",
  base: "./",
  plugins: [react(), tailwindcss(), asciiScripts()],
  // Scripts in plain ASCII, other characters as escapes (see `asciiScripts`).
  esbuild: { charset: "ascii" },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsDir: "assets",
    sourcemap: false,
    target: "es2022",
    rollupOptions: {
      // The main and team windows load index.html; the quick entry panel and the mini timer panel.html.
      input: { index: fileURLToPath(new URL("./frame/index.html", import.meta.url)), panel: fileURLToPath(new URL("./frame/panel.html", import.meta.url)) },
      output: {
        // Libraries in chunks of their own, apart from the app's code: every window loads React and
        // the motion library, only the main window the realtime client and drag and drop.
        manualChunks: (id) => vendorChunk(id),
      },
    },
  },
  test: {
    root: ".",
    globals: true,
    environment: "node",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    setupFiles: ["./test-setup.ts"],
    // A loaded machine (CI with two cores, or many suites at once) can take seconds to import a
    // screen's modules: the limits are for hangs, not for speed.
    testTimeout: 30_000,
    hookTimeout: 30_000,
    passWithNoTests: true,
  },
});
