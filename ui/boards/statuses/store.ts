// Which board's statuses dialog is open in this window; each opening starts the form afresh.
import { create } from "zustand";
import type { Board } from "../../core/hub/records.ts";
import type { StatusDraft } from "../model/index.ts";

export interface StatusesOpening {
  board: Board;
  drafts?: StatusDraft[];
  focus?: number;
}

export const useStatusesDialog = create<{ opening: StatusesOpening | null; seq: number }>()(() => ({ opening: null, seq: 0 }));

export function openStatuses(board: Board, drafts?: StatusDraft[], focus?: number): void {
  useStatusesDialog.setState((s) => ({ opening: { board, drafts, focus }, seq: s.seq + 1 }));
}

export function closeStatuses(): void {
  useStatusesDialog.setState({ opening: null });
}
