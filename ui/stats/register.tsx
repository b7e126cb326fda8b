// The Stats screen, loaded only when the main window opens its route.
import { lazy } from "react";
import { registerScreen } from "../core/app/screens.tsx";

registerScreen(
  "stats",
  lazy(() => import("./StatsScreen.tsx").then((m) => ({ default: m.StatsScreen }))),
);
