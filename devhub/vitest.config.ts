import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    globals: true,
    environment: "node",
    include: ["src/**/*.test.ts", "test/**/*.test.ts"],
    passWithNoTests: true,
    // Limits for hangs, not for speed: a loaded machine can take seconds to start a hub.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
