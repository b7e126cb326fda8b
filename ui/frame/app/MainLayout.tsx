// The main window's layout once signed in: sidebar (or bottom navigation), banners, header, screen.
import { AnimatePresence, motion } from "framer-motion";
import { inDesktopShell } from "../../core/bridge/index.ts";
import { VerifyEmailBanner } from "../account/VerifyEmailScreen.tsx";
import { motionEnter, motionExit } from "../../core/kit/index.ts";
import { useRealtime } from "../../core/realtime/useRealtime.ts";
import { SpaceSwitcher } from "../spaces/SpaceSwitcher.tsx";
import { useTimeZoneSync } from "../../core/cache/hooks.ts";
import { useSpaceCheck } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useGlobalKeys } from "../../core/shortcuts/index.ts";
import { useTouchMode, watchTouchMode } from "../../core/theme/touchMode.ts";
import { HubUnreachableBanner, UpdateBanner } from "./banners.tsx";
import { ScreenErrorBoundary } from "./ErrorBoundary.tsx";
import { useLastBoard, useSettingsTheme, useTrayFollowsTimer, useWindowListeners } from "./layoutEffects.ts";
import { navRoutes } from "../../core/app/navRoutes.ts";
import { useShownSubtitle } from "../../core/app/subtitle.ts";
import { AppMounts, RouteScreen } from "../../core/app/screens.tsx";
import { BottomNav, Sidebar, useSpaceTint } from "./Sidebar.tsx";
import { isCompactWidth } from "../../core/app/windows.ts";
import { useWindowWidth } from "../../core/app/useWindowWidth.ts";

function Header({ touch }: { touch: boolean }) {
  const route = useUiStore((s) => s.route);
  const tint = useSpaceTint();
  const entry = navRoutes.find((r) => r.route === (route === "connections" ? "settings" : route));
  const subtitle = useShownSubtitle(entry?.subtitle ?? null);
  return (
    <header
      data-vantle-drag-region
      className="flex h-[52px] shrink-0 items-center gap-3 border-b border-line px-5"
      style={{
        paddingLeft: touch && inDesktopShell ? 80 : undefined,
        ...(tint ? { background: `color-mix(in srgb, ${tint} 8%, transparent)`, boxShadow: `inset 0 3px 0 ${tint}` } : {}),
      }}
    >
      {/* The new screen's title shows at once, rising in; the old one goes with its screen (waiting for
          its fade could leave it up over a screen reached since). */}
      {entry && entry.route !== "focus" && (
        <motion.div
          key={entry.route}
          initial={{ opacity: 0, y: 4 }}
          animate={{ opacity: 1, y: 0 }}
          transition={motionEnter}
          className="flex min-w-0 items-baseline gap-3"
        >
          <h1 className="text-[15px] font-semibold text-fg">{entry.label}</h1>
          {subtitle && <p className="truncate text-[12.5px] text-fg-3">{subtitle}</p>}
        </motion.div>
      )}
      <div className="ml-auto flex items-center gap-2">
        <AppMounts when="header" />
        {touch && <SpaceSwitcher iconOnly />}
      </div>
    </header>
  );
}

export function MainLayout() {
  watchTouchMode();
  useLastBoard();
  useTrayFollowsTimer();
  useRealtime();
  useTimeZoneSync();
  useSpaceCheck();
  useSettingsTheme();
  useWindowListeners();
  useGlobalKeys();
  const touch = useTouchMode();
  const width = useWindowWidth();
  const route = useUiStore((s) => s.route);
  const screen = route === "connections" ? "settings" : route;

  if (isCompactWidth(width)) {
    return (
      <div className="flex h-full w-full flex-col bg-bg" data-layout="compact">
        <div
          data-vantle-drag-region
          className="flex h-9 shrink-0 items-center justify-center text-[11px] font-medium tracking-[0.12em] text-fg-3 uppercase"
          style={{ paddingLeft: inDesktopShell ? 64 : undefined }}
        >
          Vantle
        </div>
        <UpdateBanner />
        <VerifyEmailBanner />
        <AppMounts when="banner" />
        <div className="min-h-0 flex-1">
          <ScreenErrorBoundary resetKey="focus">
            <RouteScreen route="focus" />
          </ScreenErrorBoundary>
        </div>
      </div>
    );
  }

  return (
    <div className="flex h-full w-full bg-bg" data-layout="full">
      {!touch && <Sidebar />}
      <main className="flex min-w-0 flex-1 flex-col">
        <HubUnreachableBanner />
        <AppMounts when="banner" />
        <VerifyEmailBanner />
        {touch && <UpdateBanner />}
        <Header touch={touch} />
        <div className="relative min-h-0 flex-1">
          <AnimatePresence initial={false}>
            <motion.div
              key={screen}
              className="absolute inset-0"
              initial={{ opacity: 0, y: 6 }}
              animate={{ opacity: 1, y: 0, transition: motionEnter }}
              exit={{ opacity: 0, transition: motionExit }}
            >
              <ScreenErrorBoundary resetKey={screen}>
                <RouteScreen route={screen} />
              </ScreenErrorBoundary>
            </motion.div>
          </AnimatePresence>
        </div>
        {touch && <BottomNav />}
      </main>
    </div>
  );
}
