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

// The page is served to the desktop host from its private scheme and to tests from a
// plain static server, so every asset path stays relative to the page.
export default defineConfig({
  root: "frame",
  base: "./",
  plugins: [react(), tailwindcss()],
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
