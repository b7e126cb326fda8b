// Integrations: Claude's connector and connected apps, personal keys, board tokens with their
// webhooks, and a team space's integrations. Tokens and signing secrets are shown once, from memory.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Check, Copy, Trash2 } from "lucide-react";
import { useState } from "react";
import { inDesktopShell, openExternal } from "../../core/bridge/index.ts";
import { useBoards } from "../../core/cache/hooks.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { ApiToken, Board, ConnectedApp, Workspace } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, FieldError, IconButton, Surface, Switch, TextInput, classNames } from "../../core/kit/index.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { integrationTexts as T } from "./integrationTexts.ts";
import { connectorAddress, lastUsedText, scopeText, webhookState } from "../../core/settings/model/timeTexts.ts";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { SettingsBlock } from "../../core/settings/Section.tsx";

function CopyButton({ value }: { value: string }) {
  const [copied, setCopied] = useState(false);
  return (
    <Button
      size="sm"
      icon={copied ? <Check size={13} /> : <Copy size={13} />}
      onClick={() =>
        void navigator.clipboard
          ?.writeText(value)
          .then(() => {
            setCopied(true);
            setTimeout(() => setCopied(false), 1500);
          })
          .catch(() => {})
      }
    >
      {copied ? T.copied : T.copy}
    </Button>
  );
}

function CodeBox({ value }: { value: string }) {
  return <code className="min-w-0 flex-1 truncate rounded-[8px] bg-track px-2.5 py-1.5 font-mono text-[12px] text-fg select-all">{value}</code>;
}

/** A token or signing secret, shown once: it lives only in this component's memory. */
export function SecretOnce({ label, value, onDone }: { label: string; value: string; onDone: () => void }) {
  return (
    <div
      role="status"
      className="flex flex-col gap-2 rounded-[12px] border border-[color-mix(in_srgb,var(--vt-flow)_40%,transparent)] bg-[color-mix(in_srgb,var(--vt-flow)_8%,transparent)] p-3"
    >
      <div className="text-[12px] font-medium text-fg">{label}</div>
      <div className="flex items-center gap-2">
        <CodeBox value={value} />
        <CopyButton value={value} />
      </div>
      <p className="text-[12px] text-fg-3">{T.onceLine}</p>
      <Button size="sm" variant="flow" className="self-start" onClick={onDone}>
        {T.done}
      </Button>
    </div>
  );
}

const accessText = (write: boolean) => (write ? T.writesAsYou : T.readsAsYou);

function useTokens() {
  return useQuery({ queryKey: queryKeys.apiTokens, queryFn: () => getHub().apiTokens() });
}

export function AssistantConnector() {
  const qc = useQueryClient();
  const hubUrl = useAuthStore((s) => s.hubUrl);
  const apps = useQuery({ queryKey: queryKeys.connectedApps, queryFn: () => getHub().connectedApps(), retry: false });
  const address = connectorAddress(hubUrl);
  const disconnect = (app: ConnectedApp) =>
    ask({
      title: T.disconnectTitle(app.name),
      body: T.disconnectBody,
      confirmLabel: T.disconnect,
      danger: true,
      onConfirm: async () => {
        try {
          await getHub().disconnectApp(app.id);
          showToast("info", T.disconnected(app.name));
        } catch (error) {
          showToast("error", errorText(error));
        }
        void qc.invalidateQueries({ queryKey: queryKeys.connectedApps });
      },
    });
  return (
    <SettingsBlock title={T.claude}>
      <p className="text-[12px] text-fg-3">{T.claudeBody}</p>
      <div className="flex items-center gap-2">
        <CodeBox value={address} />
        <CopyButton value={address} />
      </div>
      <p className="text-[12px] text-fg-3">
        {T.noCustomConnector}{" "}
        <button
          type="button"
          className="text-fg-2 underline hover:text-fg"
          onClick={() => void openExternal(`${hubUrl.replace(/\/+$/, "")}/download/claude`).catch(() => {})}
        >
          {T.downloadClaude}
        </button>
        {T.downloadTail}
      </p>
      {(apps.data ?? []).length > 0 && (
        <Surface>
          <ul>
            {apps.data!.map((app) => (
              <li key={app.id} className="flex items-center gap-3 border-t border-line px-3 py-2 text-[12.5px] first:border-t-0">
                <span className="min-w-0 flex-1 truncate text-fg-2">
                  <span className="font-medium text-fg">{app.name}</span> {T.signedIn} {accessText(app.access === "write")} {T.lastUsed}{" "}
                  {lastUsedText(app.last_active_at as string | null)}
                </span>
                <Button size="sm" variant="danger" onClick={() => disconnect(app)}>
                  {T.disconnect}
                </Button>
              </li>
            ))}
          </ul>
        </Surface>
      )}
    </SettingsBlock>
  );
}

function revokeToken(qc: ReturnType<typeof useQueryClient>, token: ApiToken, body: string, workspaceId?: number) {
  ask({
    title: T.revokeTitle(token.name),
    body,
    confirmLabel: T.revoke,
    danger: true,
    onConfirm: async () => {
      try {
        if (workspaceId !== undefined) await getHub().revokeSpaceIntegration(workspaceId, token.id);
        else await getHub().revokeApiToken(token.id);
        showToast("info", T.revoked(token.name));
      } catch (error) {
        showToast("error", errorText(error));
      }
      void qc.invalidateQueries({ queryKey: queryKeys.apiTokens });
      if (workspaceId !== undefined) void qc.invalidateQueries({ queryKey: queryKeys.spaceIntegrations(workspaceId) });
      else void qc.invalidateQueries({ queryKey: ["spaceIntegrations"] });
    },
  });
}

export function PersonalKeys() {
  const qc = useQueryClient();
  const tokens = useTokens();
  const [name, setName] = useState("");
  const [write, setWrite] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [secret, setSecret] = useState<string | null>(null);
  const make = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await getHub().createApiToken({ name: name.trim(), kind: "personal", access: write ? "write" : "read" });
      setSecret(answer.token);
      setName("");
      setWrite(false);
      void qc.invalidateQueries({ queryKey: queryKeys.apiTokens });
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  const keys = (tokens.data ?? []).filter((t) => t.kind === "personal");
  return (
    <SettingsBlock title={T.personalKey}>
      <p className="text-[12px] text-fg-3">{T.personalBody}</p>
      <form
        className="flex flex-col gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          if (name.trim() !== "") void make();
        }}
      >
        <div className="flex items-center gap-2">
          <TextInput aria-label={T.keyName} placeholder={T.keyPlaceholder} maxLength={80} value={name} onChange={(e) => setName(e.target.value)} />
          <Button type="submit" variant="primary" loading={busy} disabled={name.trim() === ""}>
            {T.makeKey}
          </Button>
        </div>
        <label className="flex items-center gap-2 text-[12px] text-fg-2">
          <Switch label={T.canWrite} checked={write} onChange={setWrite} />
          {T.canWrite} <span className="text-fg-3">{T.canWriteNote}</span>
        </label>
        {error && <FieldError>{error}</FieldError>}
      </form>
      {secret && <SecretOnce label={T.newKey} value={secret} onDone={() => setSecret(null)} />}
      {keys.length > 0 && (
        <Surface>
          <ul>
            {keys.map((k) => (
              <li key={k.id} className="flex items-center gap-3 border-t border-line px-3 py-2 text-[12.5px] first:border-t-0">
                <span className="min-w-0 flex-1 truncate text-fg-2">
                  <span className="font-medium text-fg">{k.name}</span> <code className="font-mono">{k.prefix}…</code> {accessText(k.scopes.includes("write"))}{" "}
                  {T.lastUsed} {lastUsedText(k.last_used_at)}
                </span>
                <Button size="sm" variant="danger" onClick={() => revokeToken(qc, k, T.revokeKeyBody)}>
                  {T.revoke}
                </Button>
              </li>
            ))}
          </ul>
        </Surface>
      )}
    </SettingsBlock>
  );
}

const isJob = (b: Board) => !!b.job;

/** The boards a board token can be for: native boards that are not job boards. */
export function tokenBoards(boards: readonly Board[]): Board[] {
  return boards.filter((b) => b.provider === "native" && !isJob(b));
}

export function BoardTokenForm({ boards, onMade }: { boards: Board[]; onMade: () => void }) {
  const [name, setName] = useState("");
  const [boardId, setBoardId] = useState("");
  const [time, setTime] = useState(false);
  const [presets, setPresets] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [secret, setSecret] = useState<string | null>(null);
  const make = async () => {
    setBusy(true);
    setError(null);
    try {
      const scopes = [...(time ? (["time"] as const) : []), ...(presets ? (["presets"] as const) : [])];
      const answer = await getHub().createApiToken({ name: name.trim(), board_id: boardId, scopes });
      setSecret(answer.token);
      setName("");
      setBoardId("");
      setTime(false);
      setPresets(false);
      onMade();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex flex-col gap-2">
      <div className="text-[13px] font-medium text-fg">{T.newToken}</div>
      <form
        className="flex flex-col gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          if (name.trim() !== "" && boardId !== "") void make();
        }}
      >
        <div className="flex flex-wrap items-center gap-2">
          <TextInput
            aria-label={T.keyName}
            className="min-w-48 flex-1"
            placeholder={T.tokenPlaceholder}
            maxLength={80}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <select
            aria-label={T.board}
            value={boardId}
            onChange={(e) => setBoardId(e.target.value)}
            className="h-9 w-56 shrink-0 rounded-[10px] border border-line bg-surface px-2 text-[13px] text-fg"
          >
            <option value="">{T.chooseBoard}</option>
            {boards.map((b) => (
              <option key={`${b.connection_id}:${b.id}`} value={b.id}>
                {b.name}
                {b.shared ? ` · ${b.shared.workspace_name}` : ""}
              </option>
            ))}
          </select>
        </div>
        <label className="flex items-center gap-2 text-[12px] text-fg-2">
          <Switch label={T.readTime} checked={time} onChange={setTime} />
          {T.readTime} <span className="text-fg-3">{T.canWriteNote}</span>
        </label>
        <label className="flex items-center gap-2 text-[12px] text-fg-2">
          <Switch label={T.readPresets} checked={presets} onChange={setPresets} />
          {T.readPresets} <span className="text-fg-3">{T.presetsNote}</span>
        </label>
        <Button type="submit" variant="primary" className="self-start" loading={busy} disabled={name.trim() === "" || boardId === ""}>
          {T.makeToken}
        </Button>
        {error && <FieldError>{error}</FieldError>}
      </form>
      {secret && <SecretOnce label={T.yourNewToken} value={secret} onDone={() => setSecret(null)} />}
    </div>
  );
}

function AddWebhook({ token, onChange }: { token: ApiToken; onChange: () => void }) {
  const [url, setUrl] = useState("");
  const [events, setEvents] = useState<string[]>(["task.completed"]);
  const [error, setError] = useState<string | null>(null);
  const [secret, setSecret] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const toggle = (event: string, on: boolean) => setEvents((now) => (on ? [...now.filter((e) => e !== event), event] : now.filter((e) => e !== event)));
  const add = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await getHub().addApiWebhook(token.id, { url: url.trim(), events: ["task.completed", "time.logged"].filter((e) => events.includes(e)) });
      setSecret(answer.secret);
      setUrl("");
      onChange();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex flex-col gap-1.5">
      <form
        className="flex flex-wrap items-center gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          if (url.trim() !== "" && events.length > 0) void add();
        }}
      >
        <TextInput
          aria-label="Webhook address"
          className="min-w-56 flex-1"
          placeholder={T.webhookPlaceholder}
          value={url}
          onChange={(e) => setUrl(e.target.value)}
        />
        {[
          ["task.completed", T.taskDone],
          ["time.logged", T.timeLogged],
        ].map(([event, label]) => (
          <label key={event} className="flex items-center gap-1 text-[12px] text-fg-2">
            <input type="checkbox" checked={events.includes(event!)} onChange={(e) => toggle(event!, e.target.checked)} />
            {label}
          </label>
        ))}
        <Button type="submit" size="sm" loading={busy} disabled={url.trim() === "" || events.length === 0}>
          {T.addWebhook}
        </Button>
      </form>
      {error && <FieldError>{error}</FieldError>}
      {secret && <SecretOnce label={T.signingSecret} value={secret} onDone={() => setSecret(null)} />}
    </div>
  );
}

export function BoardTokenCard({ token, onChange }: { token: ApiToken; onChange: () => void }) {
  const qc = useQueryClient();
  const act = async (run: () => Promise<unknown>) => {
    try {
      await run();
    } catch (error) {
      showToast("error", errorText(error));
    }
    onChange();
  };
  return (
    <Surface className="flex flex-col gap-2 p-3">
      <div className="flex items-center gap-3">
        <div className="min-w-0 flex-1 text-[12.5px] text-fg-2">
          <span className="font-medium text-fg">{token.name}</span> <code className="font-mono">{token.prefix}…</code> · {token.board?.name ?? T.everyBoard} ·{" "}
          {scopeText(token.scopes)} {T.lastUsed} {lastUsedText(token.last_used_at)}
        </div>
        <Button size="sm" variant="danger" onClick={() => revokeToken(qc, token, T.revokeTokenBody)}>
          {T.revoke}
        </Button>
      </div>
      {token.webhooks.length > 0 && (
        <ul className="flex flex-col gap-1">
          {token.webhooks.map((hook) => {
            const state = webhookState(hook);
            return (
              <li key={hook.id} className="flex items-center gap-2 text-[12px] text-fg-3">
                <span className="min-w-0 flex-1 truncate">
                  {hook.url} · {hook.events.join(", ")}
                  <span className={classNames(state.danger && "text-danger")}>{state.text}</span>
                </span>
                {hook.disabled_at && (
                  <Button size="sm" onClick={() => void act(() => getHub().enableApiWebhook(hook.id))}>
                    {T.turnOnAgain}
                  </Button>
                )}
                <IconButton label={T.removeWebhook} onClick={() => void act(() => getHub().removeApiWebhook(hook.id))}>
                  <Trash2 size={13} />
                </IconButton>
              </li>
            );
          })}
        </ul>
      )}
      <AddWebhook token={token} onChange={onChange} />
    </Surface>
  );
}

function BoardTokens() {
  const qc = useQueryClient();
  const tokens = useTokens();
  const boards = useBoards();
  const refresh = () => {
    void qc.invalidateQueries({ queryKey: queryKeys.apiTokens });
    void qc.invalidateQueries({ queryKey: ["spaceIntegrations"] });
  };
  const boardTokens = (tokens.data ?? []).filter((t) => t.kind !== "personal");
  return (
    <SettingsBlock title={T.integrations}>
      <p className="text-[12px] text-fg-3">{T.integrationsBody}</p>
      <BoardTokenForm boards={tokenBoards(boards.data ?? [])} onMade={refresh} />
      {tokens.isError && <FieldError>{errorText(tokens.error)}</FieldError>}
      {tokens.data && boardTokens.length === 0 && <p className="text-[12px] text-fg-3">{T.noTokens}</p>}
      {boardTokens.map((t) => (
        <BoardTokenCard key={t.id} token={t} onChange={refresh} />
      ))}
    </SettingsBlock>
  );
}

export function IntegrationsSection() {
  return (
    <div className="flex flex-col gap-8">
      <AssistantConnector />
      <PersonalKeys />
      <BoardTokens />
      {inDesktopShell && <settingsPieces.Slot name="busyBarCard" />}
    </div>
  );
}

export function SpaceIntegrationsSection({ workspace }: { workspace: Workspace }) {
  const qc = useQueryClient();
  const me = useAuthStore((s) => s.user);
  const list = useQuery({ queryKey: queryKeys.spaceIntegrations(workspace.id), queryFn: () => getHub().spaceIntegrations(workspace.id) });
  const boards = useBoards();
  const refresh = () => {
    void qc.invalidateQueries({ queryKey: queryKeys.spaceIntegrations(workspace.id) });
    void qc.invalidateQueries({ queryKey: queryKeys.apiTokens });
  };
  const spaceBoards = tokenBoards((boards.data ?? []).filter((b) => b.shared?.workspace_id === workspace.id));
  const all = list.data ?? [];
  const mine = all.filter((t) => t.kind !== "personal" && t.made_by?.id === me?.id);
  const others = all.filter((t) => !mine.includes(t));
  return (
    <SettingsBlock title={T.integrations}>
      <p className="text-[12px] text-fg-3">{T.spaceBody(workspace.name)}</p>
      <BoardTokenForm boards={spaceBoards} onMade={refresh} />
      {list.isError && <FieldError>{errorText(list.error)}</FieldError>}
      {list.data && all.length === 0 && <p className="text-[12px] text-fg-3">{T.noTokens}</p>}
      {mine.map((t) => (
        <BoardTokenCard key={t.id} token={t} onChange={refresh} />
      ))}
      {others.length > 0 && (
        <div className="flex flex-col gap-2">
          <div className="text-[13px] font-medium text-fg">{T.byOthers}</div>
          <Surface>
            <ul>
              {others.map((t) => (
                <li key={t.id} className="flex items-center gap-3 border-t border-line px-3 py-2 text-[12.5px] first:border-t-0">
                  <span className="min-w-0 flex-1 truncate text-fg-2">
                    <span className="font-medium text-fg">{t.name}</span> {t.kind === "personal" ? T.personalKeyOf : (t.board?.name ?? T.everyBoard)} {T.by}{" "}
                    {t.made_by?.name ?? T.someone} {T.lastUsed} {lastUsedText(t.last_used_at)}
                    {t.webhooks.length > 0 && ` · ${T.webhookCount(t.webhooks.length)}`}
                  </span>
                  {t.kind !== "personal" && (
                    <Button size="sm" variant="danger" onClick={() => revokeToken(qc, t, T.revokeOthersBody(t.made_by?.name ?? null), workspace.id)}>
                      {T.revoke}
                    </Button>
                  )}
                </li>
              ))}
            </ul>
          </Surface>
        </div>
      )}
    </SettingsBlock>
  );
}
