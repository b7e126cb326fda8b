// Boards (B = /connections/{connection_id}/boards/{board_id}).
import type { Board, BoardLabel, BoardLink, BoardLocation, Column, Person, Rhythm } from "../records.ts";
import { boardPath, data, nothing, type HubCore } from "./shared.ts";

export type BoardRhythm = Pick<Rhythm, "work_minutes" | "short_break_minutes" | "long_break_minutes" | "long_break_every">;
export type BoardRhythmPatch = { [K in keyof BoardRhythm]: BoardRhythm[K] | null };
export type StatusEdit = { id?: string; name: string; kind: Column["kind"]; color?: string | null };

export function boardOperations(core: HubCore) {
  const { request } = core;
  const B = boardPath;
  return {
    boards: (options: { refresh?: boolean; includeHidden?: boolean } = {}): Promise<Board[]> =>
      request("GET", "/boards", undefined, {
        refresh: options.refresh ? 1 : undefined,
        include_hidden: options.includeHidden ? 1 : undefined,
      }).then(data<Board[]>),
    createBoard: (connectionId: string, name: string, location?: string | null, workspaceId?: number | null): Promise<Board> => {
      const body: Record<string, unknown> = { name };
      if (location !== undefined && location !== null) body.location = location;
      if (workspaceId !== undefined && workspaceId !== null) body.workspace_id = workspaceId;
      return request("POST", `/connections/${connectionId}/boards`, body).then(data<Board>);
    },
    deleteBoard: (connectionId: string, boardId: string): Promise<void> => request("DELETE", B(connectionId, boardId)).then(nothing),
    setBoardHidden: (connectionId: string, boardId: string, hidden: boolean): Promise<Board> =>
      request("PUT", `${B(connectionId, boardId)}/visibility`, { hidden }).then(data<Board>),
    setBoardsHidden: (connectionId: string, boardIds: string[], hidden: boolean): Promise<void> =>
      request("PUT", `/connections/${connectionId}/boards/visibility`, { hidden, board_ids: boardIds }).then(nothing),
    boardLocations: (connectionId: string, options: { refresh?: boolean } = {}): Promise<BoardLocation[]> =>
      request("GET", `/connections/${connectionId}/board-locations`, undefined, {
        refresh: options.refresh ? 1 : undefined,
      }).then(data<BoardLocation[]>),
    boardLabels: (connectionId: string, boardId: string): Promise<BoardLabel[]> =>
      request("GET", `${B(connectionId, boardId)}/labels`).then(data<BoardLabel[]>),
    setLabelColor: (connectionId: string, boardId: string, name: string, color: string | null): Promise<BoardLabel[]> =>
      request("PUT", `${B(connectionId, boardId)}/labels`, { name, color }).then(data<BoardLabel[]>),
    boardPeople: (connectionId: string, boardId: string): Promise<Person[]> => request("GET", `${B(connectionId, boardId)}/people`).then(data<Person[]>),
    mentionable: (connectionId: string, boardId: string): Promise<Person[]> => request("GET", `${B(connectionId, boardId)}/mentionable`).then(data<Person[]>),
    linkBoard: (connectionId: string, boardId: string, body: BoardLink): Promise<unknown> =>
      request("PUT", `${B(connectionId, boardId)}/link`, body).then(data<unknown>),
    unlinkBoard: (connectionId: string, boardId: string): Promise<void> => request("DELETE", `${B(connectionId, boardId)}/link`).then(nothing),
    setBoardRhythm: (connectionId: string, boardId: string, rhythm: BoardRhythmPatch): Promise<Rhythm> =>
      request("PUT", `${B(connectionId, boardId)}/rhythm`, rhythm).then(data<Rhythm>),
    setBoardTracking: (connectionId: string, boardId: string, timeOnly: boolean): Promise<unknown> =>
      request("PUT", `${B(connectionId, boardId)}/tracking`, { time_only: timeOnly }).then(data<unknown>),
    setBoardStatuses: (connectionId: string, boardId: string, statuses: StatusEdit[], moves?: Record<string, string>): Promise<Column[]> => {
      const body: Record<string, unknown> = { statuses };
      if (moves && Object.keys(moves).length > 0) body.moves = moves;
      return request("PUT", `${B(connectionId, boardId)}/statuses`, body).then(data<Column[]>);
    },
    setBoardStart: (connectionId: string, boardId: string, startColumn: string | null): Promise<unknown> =>
      request("PUT", `${B(connectionId, boardId)}/start`, { start_column: startColumn }).then(data<unknown>),
    setBoardSubtasks: (connectionId: string, boardId: string, parentsAsHeadings: boolean): Promise<unknown> =>
      request("PUT", `${B(connectionId, boardId)}/subtasks`, { parents_as_headings: parentsAsHeadings }).then(data<unknown>),
    setBoardCovers: (connectionId: string, boardId: string, covers: boolean): Promise<unknown> =>
      request("PUT", `${B(connectionId, boardId)}/covers`, { covers }).then(data<unknown>),
    shareBoard: (connectionId: string, boardId: string, workspaceId: number | null, options: { move?: boolean } = {}): Promise<Partial<Board>> => {
      const body: Record<string, unknown> = { workspace_id: workspaceId };
      if (options.move) body.move = true;
      return request("PUT", `${B(connectionId, boardId)}/share`, body).then(data<Partial<Board>>);
    },
  };
}
