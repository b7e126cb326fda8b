// What the job summary shows of other areas: the board's people, to give the steps not done yet to.
// The area that knows a board's people fills it as it loads, so this folder never imports it; while it
// is empty, the summary shows no "Who’s on the job".
import type { ComponentType } from "react";
import type { Board, Person } from "../../core/hub/records.ts";

export interface JobLinks {
  /** The board's people as chips to toggle; `change` gets the chosen people's ids as text. */
  PeoplePicker: ComponentType<{ board: Board; chosen: readonly string[]; change: (ids: string[]) => void; disabled?: boolean }> | null;
  /** The board's people as the hub lists them, read while `enabled`. */
  useBoardPeople: (board: Board, enabled: boolean) => { data?: readonly Pick<Person, "id">[] | undefined };
}

const emptyLinks: JobLinks = {
  PeoplePicker: null,
  useBoardPeople: () => ({ data: undefined }),
};

let links: JobLinks = { ...emptyLinks };

export const jobLinks = (): JobLinks => links;

/** Fills one or more links; null empties a link again. Call at load, before a summary first shows. */
export function setJobLinks(next: { [K in keyof JobLinks]?: JobLinks[K] | null }): void {
  const merged = { ...links } as Record<string, unknown>;
  for (const [key, value] of Object.entries(next)) merged[key] = value ?? emptyLinks[key as keyof JobLinks];
  links = merged as unknown as JobLinks;
}

export function resetJobLinks(): void {
  links = { ...emptyLinks };
}
