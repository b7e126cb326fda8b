// Connections: the list, one connection's page with its boards, and the board sections of the
// personal and team spaces.
import { useQueryClient } from "@tanstack/react-query";
import { AlertTriangle, ChevronLeft } from "lucide-react";
import { motion } from "framer-motion";
import { startTransition, useEffect, useMemo, useState } from "react";
import { useAllBoards, useBoards, useConnections, useProviders, useSettings } from "../../core/cache/hooks.ts";
import { boardCreation, providerColor } from "../../core/cache/records.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useMe } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Connection, Workspace } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, ColorDot, EmptyState, Surface, staggerIn } from "../../core/kit/index.ts";
import { useWorkspace, useWorkspaces } from "../../core/spaces/hooks.ts";
import { boardInSpace, boardSharingRules, workspaceColor } from "../../core/spaces/model.ts";
import { openSettingsSection, useUiStore } from "../../core/stores/uiStore.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { BoardRow, type BoardRowContext } from "./BoardRow.tsx";
import { ConnectionBadge } from "./ConnectionBadge.tsx";
import { connectionTexts as C } from "./connectionTexts.ts";
import { useSettingsActions } from "./dialogs.ts";
import { boardNoun, connectionRowRight, shownBoardCounts } from "./model/connections.ts";
import { SettingsBlock, Tag } from "../../core/settings/Section.tsx";

const providerName = (providers: { key: string; name: string }[] | undefined, key: string) => providers?.find((p) => p.key === key)?.name ?? key;

function StatusLine({ connection }: { connection: Connection }) {
  if (connection.status === "ok") return <span className="text-[12px] text-fg-3">{C.connected}</span>;
  return (
    <span className="inline-flex items-center gap-1 text-[12px] text-danger">
      <AlertTriangle size={12} aria-hidden />
      {connection.last_error || C.connectionError}
    </span>
  );
}

/** The row context every board list shares. */
export function useBoardRowContext(): BoardRowContext {
  const me = useMe();
  const settings = useSettings();
  const { work_minutes, short_break_minutes, long_break_minutes, long_break_every } = settings;
  const { data: workspaces } = useWorkspaces();
  const current = useWorkspace();
  const ownName = me.data?.name ?? "";
  return useMemo(() => {
    const all = workspaces ?? [];
    return {
      ownName,
      workspaces: all,
      makers: all.filter((w) => w.can_make_boards !== false),
      current,
      settings: { work_minutes, short_break_minutes, long_break_minutes, long_break_every },
    };
  }, [ownName, workspaces, current, work_minutes, short_break_minutes, long_break_minutes, long_break_every]);
}

export function ConnectionsList() {
  const connections = useConnections();
  const { data: providers } = useProviders();
  const all = useAllBoards();
  const actions = useSettingsActions();
  const list = (connections.data ?? []).filter((c) => c.provider !== "native");
  return (
    <SettingsBlock
      title={C.connections}
      right={
        <Button size="sm" variant="primary" onClick={actions.addConnection}>
          {C.addConnection}
        </Button>
      }
    >
      {connections.isPending ? (
        <div className="flex flex-col gap-2" aria-busy>
          <div className="h-12 animate-pulse rounded-[12px] bg-raised" />
          <div className="h-12 animate-pulse rounded-[12px] bg-raised" />
        </div>
      ) : connections.isError ? (
        <div className="flex items-center gap-3 text-[13px] text-danger">
          {errorText(connections.error)}
          <Button size="sm" onClick={() => void connections.refetch()}>
            Retry
          </Button>
        </div>
      ) : list.length === 0 ? (
        <EmptyState title={C.noConnections} body={C.noConnectionsBody} />
      ) : (
        <Surface>
          <ul>
            {list.map((c, i) => {
              const right = connectionRowRight(c, shownBoardCounts(all.data, c.id));
              return (
                <motion.li key={c.id} {...staggerIn(i)} className="border-t border-line first:border-t-0">
                  <button
                    type="button"
                    onClick={() => openSettingsSection("connections", c.id)}
                    className="flex w-full items-center gap-3 px-3 py-2.5 text-left hover:bg-raised"
                  >
                    <ConnectionBadge provider={c.provider} />
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-[13px] font-medium text-fg">{c.name}</span>
                      <span className="flex items-center gap-1.5 text-[12px] text-fg-3">
                        {providerName(providers, c.provider)} · <StatusLine connection={c} />
                      </span>
                    </span>
                    {right && <span className="text-[12px] text-fg-3">{right}</span>}
                  </button>
                </motion.li>
              );
            })}
          </ul>
        </Surface>
      )}
    </SettingsBlock>
  );
}

export function ChooseBoardsButton({ connectionId }: { connectionId: string }) {
  const all = useAllBoards();
  const counts = shownBoardCounts(all.data, connectionId);
  return (
    <span className="inline-flex items-center gap-2">
      {counts && counts.total > 0 && <span className="text-[12px] text-fg-3">{C.shownCount(counts.shown, counts.total)}</span>}
      <Button size="sm" onClick={() => useUiStore.getState().chooseBoards(connectionId)}>
        {C.chooseBoards}
      </Button>
    </span>
  );
}

export function BoardsExplainer({ extra }: { extra?: string }) {
  return (
    <p className="text-[12px] text-fg-3">
      {C.explainer[0]}
      <strong className="font-medium text-fg-2">{C.explainer[1]}</strong>
      {C.explainer[2]}
      {extra}
    </p>
  );
}

export function NewBoardButtons({ connection }: { connection: Connection }) {
  const actions = useSettingsActions();
  return (
    <div className="flex items-center gap-2">
      <Button size="sm" onClick={() => actions.newBoard("blank", connection.id)}>
        {C.newNoun(boardNoun(connection.provider))}
      </Button>
      {connection.provider === "native" && (
        <Button size="sm" variant="ghost" onClick={() => actions.newBoard("preset", connection.id)}>
          {C.fromPreset}
        </Button>
      )}
    </div>
  );
}

/** Rows drawn in the first frame of a long list; the rest follow in a transition right after. */
export const firstRows = 40;

function useFirstRowsFirst(total: number): number {
  const [limit, setLimit] = useState(firstRows);
  useEffect(() => {
    if (total <= limit) return;
    const frame = requestAnimationFrame(() => startTransition(() => setLimit(Number.POSITIVE_INFINITY)));
    return () => cancelAnimationFrame(frame);
  }, [total, limit]);
  return limit;
}

export function ConnectionBoards({
  connection,
  boards,
  emptyText,
  header,
  space = null,
}: {
  connection: Connection;
  boards: Board[];
  emptyText: string;
  header?: React.ReactNode;
  space?: Workspace | null;
}) {
  const { data: providers } = useProviders();
  const context = useBoardRowContext();
  const name = providerName(providers, connection.provider);
  const creates = boardCreation(connection) !== "none" && connection.status !== "error";
  const shown = useFirstRowsFirst(boards.length);
  return (
    <div className="flex flex-col gap-2">
      {header}
      {boards.length === 0 ? (
        <p className="text-[12px] text-fg-3">{emptyText}</p>
      ) : (
        <Surface>
          <ul>
            {boards.slice(0, shown).map((b) => (
              <BoardRow key={`${b.connection_id}:${b.id}`} board={b} providerName={name} space={space} context={context} />
            ))}
          </ul>
        </Surface>
      )}
      {creates && <NewBoardButtons connection={connection} />}
    </div>
  );
}

function CallFigures({ calls }: { calls: NonNullable<Connection["calls"]> }) {
  if (!(calls.last_hour > 0)) return null;
  return (
    <p className="text-[12px] text-fg-3">
      <span title={C.callsTip}>
        {C.calls(calls.last_minute)}
        {C.lastMinute}
        {calls.last_hour}
        {C.lastHour}
        {calls.peak_minute}
      </span>
      {calls.top.length > 0 && (
        <span title={C.mostlyTip}>
          {" · "}
          {C.mostly}
          {calls.top.map((t) => `${t.kind} ×${t.calls}`).join(" · ")}
        </span>
      )}
    </p>
  );
}

export function ConnectionDetail({ connectionId }: { connectionId: string }) {
  const qc = useQueryClient();
  const connections = useConnections();
  const { data: providers } = useProviders();
  const boards = useBoards();
  const all = useAllBoards();
  const connection = connections.data?.find((c) => String(c.id) === String(connectionId));
  const mine = useMemo(() => (boards.data ?? []).filter((b) => String(b.connection_id) === String(connectionId)), [boards.data, connectionId]);

  if (!connection) {
    if (connections.isPending) return <div className="h-24 animate-pulse rounded-[12px] bg-raised" aria-busy />;
    return <ConnectionsList />;
  }
  const pname = providerName(providers, connection.provider);
  const refetch = () => {
    void qc.invalidateQueries({ queryKey: queryKeys.connections });
  };
  const test = async () => {
    try {
      const answer = await getHub().testConnection(connection.id);
      showToast(answer.ok ? "success" : "error", answer.message || (answer.ok ? C.working(connection.name) : C.failed(connection.name)));
    } catch (error) {
      showToast("error", errorText(error));
    }
    refetch();
  };
  const remove = () =>
    ask({
      title: C.removeTitle(connection.name),
      body: C.removeBody,
      confirmLabel: C.removeConfirm,
      danger: true,
      onConfirm: async () => {
        try {
          await getHub().deleteConnection(connection.id);
          showToast("info", C.removed(connection.name));
          openSettingsSection("connections", null);
          refetch();
          void qc.invalidateQueries({ queryKey: queryKeys.boards });
        } catch (error) {
          showToast("error", errorText(error));
        }
      },
    });

  const counts = shownBoardCounts(all.data, connection.id);
  const emptyText = connection.status === "error" ? C.unavailable : counts && counts.total > 0 && counts.shown === 0 ? C.allHidden : C.noBoards;

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col gap-3">
        <button
          type="button"
          className="inline-flex items-center self-start text-[12px] text-fg-3 hover:text-fg"
          onClick={() => openSettingsSection("connections", null)}
        >
          <ChevronLeft size={13} aria-hidden />
          {C.back}
        </button>
        <div className="flex items-center gap-3">
          <ConnectionBadge provider={connection.provider} size={36} />
          <div className="min-w-0 flex-1">
            <h2 className="truncate text-[16px] font-semibold text-fg">{connection.name}</h2>
            <div className="flex flex-wrap items-center gap-1.5 text-[12px] text-fg-3">
              {pname}
              {connection.kinds.includes("tasks") && <Tag>{C.tasks}</Tag>}
              {connection.kinds.includes("billing") && <Tag>{C.billing}</Tag>}
              <StatusLine connection={connection} />
            </div>
          </div>
          <Button size="sm" onClick={() => void test()}>
            {C.test}
          </Button>
          <Button size="sm" variant="danger" onClick={remove}>
            {C.remove}
          </Button>
        </div>
        {connection.calls && <CallFigures calls={connection.calls} />}
      </div>
      {connection.kinds.includes("tasks") && (
        <SettingsBlock title={connection.provider === "clickup" ? C.lists : C.boards} right={<ChooseBoardsButton connectionId={connection.id} />}>
          <BoardsExplainer />
          <ConnectionBoards connection={connection} boards={mine} emptyText={emptyText} />
        </SettingsBlock>
      )}
    </div>
  );
}

export function PersonalBoardsSection() {
  const connections = useConnections();
  const boards = useBoards();
  const natives = (connections.data ?? []).filter((c) => c.provider === "native");
  return (
    <SettingsBlock title={C.boards}>
      <BoardsExplainer extra={C.personalExtra} />
      {natives.map((c) => (
        <ConnectionBoards
          key={c.id}
          connection={c}
          boards={(boards.data ?? []).filter((b) => String(b.connection_id) === String(c.id) && boardInSpace(b, { kind: "personal" }))}
          emptyText={c.status === "error" ? C.unavailable : C.noOwnBoards}
          header={
            <div className="flex items-center gap-2">
              <ColorDot color={providerColor(c.provider)} />
              <span className="flex-1 text-[13px] font-medium text-fg">{c.name}</span>
              <ChooseBoardsButton connectionId={c.id} />
            </div>
          }
        />
      ))}
    </SettingsBlock>
  );
}

export function SpaceBoardsSection({ workspace }: { workspace: Workspace }) {
  const connections = useConnections();
  const boards = useBoards();
  const { data: providers } = useProviders();
  const context = useBoardRowContext();
  const actions = useSettingsActions();
  const inSpace = (boards.data ?? []).filter((b) => boardInSpace(b, { kind: "team", workspace }));
  const groups = new Map<string, Board[]>();
  for (const b of inSpace) groups.set(String(b.connection_id), [...(groups.get(String(b.connection_id)) ?? []), b]);
  const mayMake = workspace.can_make_boards !== false;
  const native = (connections.data ?? []).find((c) => c.provider === "native");
  return (
    <SettingsBlock
      title={C.boards}
      right={
        mayMake ? (
          <Button size="sm" variant="primary" onClick={() => actions.newBoard("blank", native?.id ?? null)}>
            {C.newBoard}
          </Button>
        ) : undefined
      }
    >
      <p className="text-[12px] text-fg-3">{C.spaceBoardsBody(workspace.name)}</p>
      {inSpace.length === 0 ? (
        <EmptyState
          title={C.noSpaceBoards}
          body={
            mayMake
              ? C.noSpaceBoardsMaker(workspace.name)
              : `${C.noSpaceBoardsRole(workspace.name)} ${boardSharingRules[workspace.board_makers]?.hint ?? ""}`.trim()
          }
        />
      ) : (
        [...groups.entries()].map(([connectionId, list]) => {
          const connection = (connections.data ?? []).find((c) => String(c.id) === connectionId);
          const provider = list[0]!.provider;
          const pname = providerName(providers, provider);
          return (
            <div key={connectionId} className="flex flex-col gap-2">
              <div className="flex items-center gap-2">
                <ColorDot color={provider === "native" ? workspaceColor(workspace) : providerColor(provider)} />
                <span className="text-[13px] font-medium text-fg">{connection?.name ?? pname}</span>
              </div>
              <Surface>
                <ul>
                  {list.map((b) => (
                    <BoardRow key={`${b.connection_id}:${b.id}`} board={b} providerName={pname} space={workspace} context={context} />
                  ))}
                </ul>
              </Surface>
            </div>
          );
        })
      )}
    </SettingsBlock>
  );
}
