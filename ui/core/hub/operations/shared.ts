// Small helpers shared by the operation families: path encoding and unwrapping of answers.
import type { HubCore } from "../transport.ts";

export type { HubCore };

/** Provider-side ids (boards, tasks, comments, attachments, apps) may hold ":" and "/". */
export const enc = (id: string | number): string => encodeURIComponent(String(id));

/** The board prefix: /connections/{connection_id}/boards/{board_id}. */
export const boardPath = (connectionId: string | number, boardId: string): string => `/connections/${enc(connectionId)}/boards/${enc(boardId)}`;

export const taskPath = (connectionId: string | number, boardId: string, taskId: string): string => `${boardPath(connectionId, boardId)}/tasks/${enc(taskId)}`;

type Wrapped = Record<string, unknown> | null | undefined;

/** Resolves with one member of the answer (absent when the answer lacks it). */
export function member<T>(key: string) {
  return (answer: unknown): T => (answer as Wrapped)?.[key] as T;
}

export const data = <T>(answer: unknown): T => member<T>("data")(answer);
export const nothing = (): void => undefined;
