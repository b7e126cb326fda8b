import { defineConfig } from "vitest/config";

// End-to-end suites: the real vantle-desktop under a virtual X display, driven through WebKitWebDriver.
// Run through tests/run-e2e.sh, which provides the display, a private session bus and the program.
export default defineConfig({
  test: {
    root: __dirname,
    include: ["e2e/**/*.test.ts"],
    environment: "node",
    // Each file starts its own app; one at a time keeps a 2-core machine responsive.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 90_000,
    teardownTimeout: 30_000,
    reporters: ["default"],
  },
});
