// The Team screen's registration point for the shared queues' section, apart from the screen itself so
// that registering it loads nothing of the screen.
import type { ComponentType } from "react";

let sharedQueues: ComponentType<{ workspaceId: number }> | null = null;

/** The shared queues section of the Team screen, from the shared-queue area once it registers one. */
export function registerTeamSharedQueues(section: ComponentType<{ workspaceId: number }> | null): void {
  sharedQueues = section;
}

export const teamSharedQueues = (): ComponentType<{ workspaceId: number }> | null => sharedQueues;
