// The shapes the tracked tree's parts hand each other: a day's entries of one board, and what its rows
// can do to an entry.
import type { Session } from "../../core/hub/records.ts";

export interface BoardDay {
  key: string;
  title: string;
  worked: number;
  sessions: Session[];
}

export interface TrackedActions {
  convertOne: (session: Session) => void;
  discard: (session: Session) => void;
  openBilling: () => void;
}
