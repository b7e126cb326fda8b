// The Team screen's slots, apart from the screen itself so that filling them loads nothing of the
// screen: the shared queues section, from the shared-queue area once it registers one.
import { slotSet } from "../../core/links/index.ts";

export const teamSlots = slotSet<{ sharedQueues: { workspaceId: number } }>();
