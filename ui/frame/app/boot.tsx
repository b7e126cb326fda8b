// What the page does when its script starts, in order: stores, theme and size, window chrome,
// links, storage sync (inside the stores' boot), then the root of this window's kind.
import { QueryClientProvider } from "@tanstack/react-query";
import { MotionConfig } from "framer-motion";
import { StrictMode, Suspense, useEffect } from "react";
import { createRoot } from "react-dom/client";
import { hostSetting, reportFirstFrame, windowSeeThrough } from "../../core/bridge/index.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { motionEnter, Tips } from "../../core/kit/index.ts";
import { installSpaceTimerLinks } from "../spaces/timerLinks.ts";
import { bootStores } from "../../core/stores/boot.ts";
import { followImagePolicy } from "../../core/content/index.ts";
import { applyTheme, followStoredTheme, followSystemTheme, storedTheme } from "../../core/theme/theme.ts";
import { watchAppSize } from "../../core/theme/appSize.ts";
import { installExternalLinks } from "./links.ts";
import { installWindowDrag } from "./windowDrag.ts";
import { startUpdateChecks } from "../updates/updates.ts";
import { windowRoot } from "../../core/app/windowRoots.ts";
import { windowKind } from "../../core/app/windows.ts";

/**
 * Marks the first frame that shows the page's own render (after what index.html draws before it) and
 * tells the host, whose hidden windows wait for it rather than for that first placeholder's paint.
 */
function FirstFrame() {
  useEffect(() => {
    requestAnimationFrame(() =>
      setTimeout(() => {
        performance.mark("vantle:drawn");
        reportFirstFrame();
      }),
    );
  }, []);
  return null;
}

/**
 * Boots this window's page into `element`. Answers what takes the render down again (the page itself
 * never does; a test that boots a page in its own document does before the document goes).
 */
export async function boot(element: HTMLElement | null = document.getElementById("root")): Promise<() => void> {
  const kind = windowKind(window.location.hash);
  const panel = kind.kind === "quick" || kind.kind === "mini";
  // Marks of the start, read by the start-up benchmarks.
  performance.mark("vantle:boot");
  const stopStores = await bootStores({ panel });
  performance.mark("vantle:stores");
  // Before the first render, so no image of a signed-in window comes from elsewhere.
  const stopImagePolicy = followImagePolicy();
  applyTheme(storedTheme());
  followSystemTheme();
  followStoredTheme();
  watchAppSize();
  if (panel) {
    document.documentElement.classList.add("quick-window");
    // Without a compositor the host paints the panel whole, and its page keeps its background.
    if (!windowSeeThrough) document.documentElement.classList.add("opaque-panel");
  } else if (kind.kind !== "team") {
    startUpdateChecks();
    installWindowDrag();
  }
  // Drawn in software, a blurred backdrop repaints everything under it on every frame: left plain.
  if (hostSetting("drawing") === "software") document.documentElement.classList.add("software-drawing");
  installExternalLinks();
  installSpaceTimerLinks();
  const Root = windowRoot(kind.kind) ?? (() => null);
  const stop = () => {
    stopImagePolicy();
    stopStores();
  };
  if (!element) return stop;
  const root = createRoot(element);
  root.render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <MotionConfig reducedMotion="user" transition={motionEnter}>
          {/* A window root may be a lazy module: nothing shows until it has arrived. */}
          <Suspense fallback={null}>
            <Root />
          </Suspense>
          <Tips />
          <FirstFrame />
        </MotionConfig>
      </QueryClientProvider>
    </StrictMode>,
  );
  performance.mark("vantle:render");
  return () => {
    root.unmount();
    stop();
  };
}
