// What followed columns plug into in the main page: the queue window's follow rows and held note, the
// board's follow buttons, and the polling and the lining-up dialog (the queue's other links:
// ./panel.ts).
import { registerAppMount } from "../../core/app/screens.tsx";
import { registerBoardSlot } from "../../boards/index.ts";
import { setQueueLinks } from "../queue/index.ts";
import { useFollowedTasks } from "./hooks.ts";
import "./panel.ts";
import { ColumnFollowButton, FollowSection, LiningUpDialog, ListFollowButton, useHeldNote } from "./FollowViews.tsx";

setQueueLinks({ FollowSection, useHeldNote });

registerBoardSlot("columnHeader", ColumnFollowButton);
registerBoardSlot("listHeader", ListFollowButton);

/** Main window, signed in: the followed boards' polling and the lining-up dialog. */
function FollowMounts() {
  useFollowedTasks();
  return <LiningUpDialog />;
}

registerAppMount("signedIn", FollowMounts);
