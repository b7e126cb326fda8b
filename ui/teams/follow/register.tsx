// What followed columns plug into in the main page: the queue window's follow rows and held note, the
// board's follow buttons, and the polling and the lining-up dialog (the queue's other links:
// ./timerWindows.ts).
import { registerAppMount } from "../../core/app/screens.tsx";
import { boardSlots } from "../../boards/index.ts";
import { queueLinks, queueSlots } from "../queue/index.ts";
import { useFollowedTasks } from "./hooks.ts";
import "./timerWindows.ts";
import { ColumnFollowButton, FollowSection, LiningUpDialog, ListFollowButton, useHeldNote } from "./FollowViews.tsx";

queueSlots.fill("followSection", FollowSection);
queueLinks.set({ useHeldNote });

boardSlots.fill("columnHeader", ColumnFollowButton);
boardSlots.fill("listHeader", ListFollowButton);

/** Main window, signed in: the followed boards' polling and the lining-up dialog. */
function FollowMounts() {
  useFollowedTasks();
  return <LiningUpDialog />;
}

registerAppMount("signedIn", FollowMounts);
