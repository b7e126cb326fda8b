// One dialog makes every new board: a blank board on any connection that creates boards, a job
// with its price, or a job laid out from a preset for the areas named. Also: a board saved as a
// preset.
import { useEffect, useMemo, useState } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { boardCreation, containerWord } from "../../core/cache/records.ts";
import { useBoardLocations, useConnections, usePresets, useProviders, useSettings } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Connection, Preset } from "../../core/hub/records.ts";
import { Button, Chip, Dialog, Field, Segmented, TextInput } from "../../core/kit/index.ts";
import { useCurrentSpace } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useLedgerStore } from "../store.ts";
import { showToast } from "../../core/toast/store.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import {
  areasBody,
  laidOutCount,
  newBoardChecks,
  presetAreaSections,
  presetSummary,
  splitAreas,
  startingSections,
  toggleSection,
  type NewBoardField,
  type NewKind,
} from "../model/presets.ts";
import { readPrice } from "../jobs/flow.ts";
import { SwitchRow } from "../jobs/SwitchRow.tsx";
import { NotBilledBadge } from "../NotBilledBadge.tsx";

/** The first message of a 422 answer for a field. */
function fieldError(e: unknown, field: string): string | null {
  if (!(e instanceof HubError) || e.status !== 422) return null;
  const errors = (e.body as { errors?: Record<string, string | string[]> } | null)?.errors;
  const v = errors?.[field];
  return Array.isArray(v) ? (v[0] ?? null) : (v ?? null);
}

export function NewBoardDialog({
  close,
  preset: given,
  start,
  connectionId,
}: {
  open: boolean;
  close: () => void;
  preset: Preset | null;
  start: NewKind;
  connectionId: string | null;
}) {
  const ui = useUiStore();
  const space = useCurrentSpace();
  const settings = useSettings();
  const providers = useProviders().data ?? [];
  const connections = (useConnections().data ?? [])
    .filter((c) => boardCreation(c) !== "none")
    .sort((a, b) => Number(b.provider === "native") - Number(a.provider === "native"));
  const presetsQuery = usePresets();
  const [kind, setKind] = useState<NewKind>(given ? "preset" : start);
  const [connId, setConnId] = useState<string | null>(connectionId);
  const [presetId, setPresetId] = useState<number | null>(given?.id ?? null);
  const [name, setName] = useState("");
  const [quote, setQuote] = useState(given?.quote !== null && given?.quote !== undefined ? String(given.quote) : "");
  const [needsOk, setNeedsOk] = useState(given?.extras_need_ok ?? true);
  const [areasText, setAreasText] = useState(given ? given.usual_areas.map((a) => a.name).join("\n") : "");
  const [picks, setPicks] = useState<Record<string, string[]>>({});
  const [location, setLocation] = useState<string | null>(null);
  const [errors, setErrors] = useState<Partial<Record<NewBoardField, string>>>({});
  const [bottom, setBottom] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [madeBoard, setMadeBoard] = useState<Board | null>(null);

  const team = space.kind === "team" ? space.workspace : null;
  const mayAdd = team ? team.can_make_boards !== false : false;
  const allPresets = presetsQuery.data ?? [];
  const presets = allPresets.filter((p) => p.builtin || (team ? p.workspace_id === team.id && mayAdd : p.workspace_id === null));
  const preset = given ?? allPresets.find((p) => p.id === presetId) ?? null;
  const native = connections.find((c) => c.provider === "native") ?? null;
  const connection: Connection | null = kind === "blank" ? (connections.find((c) => c.id === connId) ?? connections[0] ?? null) : native;
  const creation = connection ? boardCreation(connection) : "none";
  const located = kind === "blank" && creation !== "direct" && creation !== "none";
  const locations = useBoardLocations(located && connection ? connection.id : null);
  const providerName = (key: string) => providers.find((p) => p.key === key)?.name ?? key;
  const word: "board" | "list" | "job" = kind !== "blank" ? "job" : containerWord(connection?.provider) === "list" ? "list" : "board";
  const currency = team?.currency ?? settings.currency;
  const sections = preset ? presetAreaSections(preset) : [];
  const areaNames = useMemo(() => splitAreas(areasText), [areasText]);
  const areas = areaNames.map((n) => ({ name: n, sections: picks[n] ?? (preset ? startingSections(preset, n) : []) }));
  const single = (locations.data ?? []).length === 1 ? locations.data![0]!.id : null;

  useEffect(() => {
    if (preset && !given) {
      setQuote(preset.quote === null ? "" : String(preset.quote));
      setNeedsOk(preset.extras_need_ok);
      setAreasText(preset.usual_areas.map((a) => a.name).join("\n"));
      setPicks({});
    }
    // Another preset chosen starts the draft again; the same one read afresh keeps what was typed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [preset?.id]);

  const title = given
    ? "New job"
    : kind === "blank"
      ? connection && connection.provider !== "native"
        ? `New ${providerName(connection.provider)} ${word}`
        : "New board"
      : "New job";
  const description =
    preset && kind === "preset" ? `A board with the steps of “${preset.name}”, ready to time.` : "Start empty, or lay out the steps of a job from a preset.";
  const goesToSpace = !!team && mayAdd && (kind !== "blank" || connection?.provider === "native");

  const finish = async (board: Board, toast: string) => {
    showToast("success", toast);
    if (goesToSpace) void queryClient.invalidateQueries({ queryKey: queryKeys.workspaces });
    queryClient.setQueryData<Board[]>(queryKeys.boards, (list) =>
      list && !list.some((b) => b.connection_id === board.connection_id && b.id === board.id) ? [...list, board] : list,
    );
    await queryClient.invalidateQueries({ queryKey: queryKeys.boards });
    ui.setBoard(`${board.connection_id}:${board.id}`);
    ui.go("board");
    close();
  };

  const submit = async () => {
    const checks = newBoardChecks({
      kind,
      name,
      word,
      presetId: preset?.id ?? null,
      hasAreas: !!preset?.has_areas,
      areas: areasText,
      quote,
      locations: located ? (locations.data ?? []).length : null,
      location: location ?? single,
      provider: connection?.provider ?? null,
    });
    setErrors(checks);
    setBottom(null);
    if (Object.keys(checks).length > 0) return;
    const q = kind === "blank" ? null : (readPrice(quote) ?? null);
    const spaceId = goesToSpace ? team!.id : null;
    const inSpace = goesToSpace ? ` in ${team!.name}` : "";
    setBusy(true);
    try {
      if (kind === "preset" && preset) {
        const body: Parameters<ReturnType<typeof getHub>["createJob"]>[1] = { name: name.trim(), quote: q, workspace_id: spaceId };
        if (preset.has_areas) body.areas = areasBody(sections, areas);
        if (q !== null) body.extras_need_ok = needsOk;
        let answer: { board: Board };
        try {
          answer = (await getHub().createJob(preset.id, body)) as { board: Board };
        } catch (e) {
          const onName = fieldError(e, "name");
          if (onName) setErrors({ name: onName });
          else showToast("error", errorText(e));
          return;
        }
        void queryClient.invalidateQueries({ queryKey: queryKeys.presets });
        const n = preset.has_areas ? laidOutCount(preset, areas) : preset.steps.length;
        await finish(answer.board, `Job “${name.trim()}”${inSpace} is ready: ${n} ${n === 1 ? "step" : "steps"} laid out.`);
      } else if (kind === "job") {
        if (!native) return setBottom("Blank boards live in Vantle’s own task list, which this account doesn’t have yet. Start from a preset instead.");
        // A board made on an earlier try stays while its name does: only the job is made again. Under
        // another name it goes (it is still empty) and the board is made under the name typed now.
        let board = madeBoard;
        if (board && board.name !== name.trim()) {
          await getHub().deleteBoard(String(board.connection_id), board.id);
          setMadeBoard(null);
          board = null;
        }
        board ??= await getHub().createBoard(native.id, name.trim(), null, spaceId);
        setMadeBoard(board);
        const jobBody = (q === null ? { quote: null } : { quote: q, extras_need_ok: needsOk }) as { quote: number | null; extras_need_ok: boolean };
        await getHub().makeJob(String(board.connection_id), board.id, jobBody);
        const withJob: Board = {
          ...board,
          job: { quote: q, extras_need_ok: q !== null && needsOk, chained: false, completed_at: null, prices_hidden: false, bill_travel: false, yours: true },
        };
        await finish(withJob, `Job “${name.trim()}” is ready${inSpace}. Add its steps as cards; any can be an extra from the job summary.`);
      } else if (connection) {
        const board = await getHub().createBoard(connection.id, name.trim(), located ? (location ?? single) : null, spaceId);
        const toast =
          connection.provider !== "native"
            ? `Created “${name.trim()}” in ${providerName(connection.provider)}`
            : goesToSpace
              ? `Board “${name.trim()}” created in ${team!.name}.`
              : `Board “${name.trim()}” created.`;
        await finish(board, toast);
      }
    } catch (e) {
      const onName = fieldError(e, "name");
      const onLocation = located ? fieldError(e, "location") : null;
      if (onName || onLocation) setErrors({ ...(onName ? { name: onName } : {}), ...(onLocation ? { location: onLocation } : {}) });
      else setBottom(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const note = (() => {
    if (connections.length === 0 && kind === "blank")
      return "Blank boards live in Vantle’s own task list, which this account doesn’t have yet. Start from a preset instead.";
    if (!team) return null;
    if (kind === "blank" && connection && connection.provider !== "native") {
      return `A ${providerName(connection.provider)} ${word} is your own, so it will be in Personal, not in ${team.name}.`;
    }
    return mayAdd
      ? `This board will belong to ${team.name}.`
      : `The owner of ${team.name} has not let your role add boards to it. This board will be your own, in Personal.`;
  })();

  return (
    <Dialog open onClose={close} title={title} description={description} width={500}>
      <form noValidate className="space-y-3 text-[13px]" onSubmit={(e) => (e.preventDefault(), void submit())}>
        {!given && (
          <Segmented
            layoutId="new-board-kind"
            value={kind}
            onChange={(k) => (setKind(k), setErrors({}), setBottom(null))}
            options={[
              { value: "blank", label: "Board" },
              { value: "job", label: "Job" },
              { value: "preset", label: "Job from a preset" },
            ]}
          />
        )}
        {kind === "preset" && connections.length > 1 && <p className="text-fg-2">Jobs from presets are created on Vantle boards.</p>}
        {kind === "job" && (
          <p className="text-fg-2">
            A job on a Vantle board, with its price. Add its steps as cards, and make any of them an extra from the job summary. To reuse a set of steps, save
            the board as a preset afterwards.
          </p>
        )}
        {kind === "blank" && connections.length > 1 && (
          <Field label="Where should it live?">
            <div role="radiogroup" className="flex flex-wrap gap-1.5">
              {connections.map((c) => (
                <Chip
                  key={c.id}
                  role="radio"
                  aria-checked={connection?.id === c.id}
                  active={connection?.id === c.id}
                  onClick={() => (setConnId(c.id), setLocation(null))}
                >
                  {c.name}
                  {providerName(c.provider) !== c.name && <span className="text-fg-3"> {providerName(c.provider)}</span>}
                </Chip>
              ))}
            </div>
          </Field>
        )}
        {located && (
          <Field
            label={connection?.provider === "trello" ? "Workspace" : connection?.provider === "clickup" ? "Space or folder" : "Location"}
            error={errors.location}
            right={
              <Button
                size="sm"
                variant="ghost"
                type="button"
                loading={locations.isFetching}
                onClick={() =>
                  void queryClient.fetchQuery({
                    queryKey: queryKeys.boardLocations(connection!.id),
                    queryFn: () => getHub().boardLocations(connection!.id, { refresh: true }),
                  })
                }
              >
                Refresh
              </Button>
            }
          >
            {locations.isLoading ? (
              <div className="space-y-1">
                {[0, 1].map((i) => (
                  <div key={i} className="h-6 animate-pulse rounded bg-raised" />
                ))}
              </div>
            ) : locations.isError ? (
              <p className="text-danger">
                {errorText(locations.error)}{" "}
                <button type="button" className="text-focus" onClick={() => void locations.refetch()}>
                  Try again
                </button>
              </p>
            ) : (locations.data ?? []).length === 0 ? (
              <p className="text-fg-2">Nothing found on {providerName(connection!.provider)} to put it in.</p>
            ) : (
              <div role="radiogroup" className="flex flex-wrap gap-1.5">
                {locations.data!.map((l) => (
                  <Chip
                    key={l.id}
                    role="radio"
                    aria-checked={(location ?? single) === l.id}
                    active={(location ?? single) === l.id}
                    onClick={() => setLocation(l.id)}
                  >
                    {l.name}
                  </Chip>
                ))}
              </div>
            )}
          </Field>
        )}
        {kind === "preset" && !given && (
          <Field
            label="Preset"
            error={errors.preset}
            right={
              <Button
                size="sm"
                variant="ghost"
                type="button"
                onClick={() => (close(), useLedgerStore.getState().setPresetsTarget(true), ui.openSettings("space.presets"))}
              >
                Manage presets
              </Button>
            }
          >
            {presetsQuery.isLoading ? (
              <div className="space-y-1">
                {[0, 1, 2].map((i) => (
                  <div key={i} className="h-7 animate-pulse rounded bg-raised" />
                ))}
              </div>
            ) : presetsQuery.isError ? (
              <p className="text-danger">{errorText(presetsQuery.error)}</p>
            ) : presets.length === 0 ? (
              <p className="text-fg-2">No presets yet</p>
            ) : (
              <div role="radiogroup" aria-label="Preset" className="max-h-44 space-y-1 overflow-auto">
                {presets.map((p) => (
                  <button
                    key={p.id}
                    type="button"
                    role="radio"
                    aria-checked={presetId === p.id}
                    onClick={() => (setPresetId(p.id), setErrors({}))}
                    className={`block w-full rounded-lg px-2 py-1 text-left ${presetId === p.id ? "bg-raised text-fg" : "text-fg-2 hover:bg-raised"}`}
                  >
                    <span className="font-medium">{p.name}</span>
                    {p.time_only && (
                      <span className="ml-1">
                        <NotBilledBadge reason="time_only" />
                      </span>
                    )}
                    <span className="block text-[11.5px] text-fg-3">{presetSummary(p, formatDuration)}</span>
                  </button>
                ))}
              </div>
            )}
          </Field>
        )}
        <Field
          label={kind !== "blank" ? "Job name" : word === "list" ? "List name" : "Board name"}
          error={errors.name}
          hint={
            kind === "preset"
              ? "The customer or the address makes a good name."
              : word === "list"
                ? "ClickUp calls its boards lists. This one takes the Space’s statuses as its columns."
                : undefined
          }
        >
          <TextInput value={name} maxLength={80} onChange={(e) => setName(e.target.value)} autoFocus />
        </Field>
        {kind !== "blank" && (
          <Field
            label={`Quote (optional) · ${currency}`}
            error={errors.quote}
            hint={
              team
                ? `The fixed price for this job, in ${team.name}’s currency. Vantle shows what it works out to per hour as you go.`
                : "The fixed price for this job, in your currency. Vantle shows what it works out to per hour as you go."
            }
          >
            <TextInput type="number" min={0} step={0.01} placeholder="No quote" value={quote} onChange={(e) => setQuote(e.target.value)} />
          </Field>
        )}
        {kind !== "blank" && quote.trim() !== "" && (
          <SwitchRow
            label="Extras need the customer’s OK before they’re billed"
            title="Hourly and fixed extras on this job wait off the invoice until you approve each one"
            checked={needsOk}
            onChange={setNeedsOk}
          />
        )}
        {kind === "preset" && preset?.has_areas && (
          <Field label="Areas" error={errors.areas} hint="One per line. The steps marked per area are laid out once for each, e.g. “Strip · Kitchen”.">
            <textarea
              aria-label="Areas"
              className="min-h-[64px] w-full rounded-[10px] border border-line bg-surface px-3 py-2 text-[13px] text-fg"
              value={areasText}
              onChange={(e) => setAreasText(e.target.value)}
            />
          </Field>
        )}
        {kind === "preset" && preset?.has_areas && sections.length > 1 && areas.length > 0 && (
          <div className="space-y-1">
            <div className="text-[12px] font-medium text-fg-3">What each area gets</div>
            <p className="text-[12px] text-fg-2">
              Everything, until you say otherwise. Tap a section to leave it out of an area; the order you tick them in is the order it is laid out.
            </p>
            {areas.map((a) => (
              <div key={a.name} className="flex flex-wrap items-center gap-1.5">
                <span className="w-24 truncate">{a.name}</span>
                {sections.map((s) => {
                  const at = a.sections.indexOf(s);
                  return (
                    <Chip key={s} active={at >= 0} onClick={() => setPicks({ ...picks, [a.name]: toggleSection(sections, a.sections, s) })}>
                      {at >= 0 && a.sections.length > 1 ? `${at + 1} · ${s}` : s}
                    </Chip>
                  );
                })}
              </div>
            ))}
          </div>
        )}
        {note && <p className="text-fg-2">{note}</p>}
        {bottom && (
          <p role="alert" className="text-danger">
            {bottom}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" type="button" onClick={close}>
            Cancel
          </Button>
          <Button variant="primary" type="submit" loading={busy} disabled={kind === "blank" && !connection}>
            {kind !== "blank" ? "Create job" : word === "list" ? "Create list" : "Create board"}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}

export function SaveAsPresetDialog({ board, close }: { board: Board; close: () => void }) {
  const space = useCurrentSpace();
  const [name, setName] = useState(board.job?.preset_name ?? board.name);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const team = space.kind === "team" ? space.workspace : null;
  const mayAdd = team ? team.can_make_boards !== false : false;
  const submit = async () => {
    if (name.trim() === "") return setError("Give the preset a name.");
    setBusy(true);
    try {
      const preset = await getHub().presetFromBoard(String(board.connection_id), board.id, name.trim(), mayAdd ? team!.id : null);
      void queryClient.invalidateQueries({ queryKey: queryKeys.presets });
      const n = preset.steps.length;
      showToast(
        "success",
        `Saved “${name.trim()}” with ${n} ${n === 1 ? "step" : "steps"}. Find it in Settings, under Boards in ${mayAdd ? team!.name : "Personal"}.`,
      );
      close();
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      open
      onClose={close}
      title="Save as preset"
      width={420}
      description="This board’s tasks, in order, become the steps of a preset you can start new jobs from. Allotted times come along."
    >
      <form noValidate className="space-y-3 text-[13px]" onSubmit={(e) => (e.preventDefault(), void submit())}>
        <Field label="Preset name" error={error}>
          <TextInput value={name} maxLength={80} onChange={(e) => (setName(e.target.value), setError(null))} />
        </Field>
        {team && (
          <p className="text-fg-2">
            {mayAdd
              ? `This preset will belong to ${team.name}.`
              : `The owner of ${team.name} has not let your role add presets to it. This preset will be your own, in Personal.`}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" type="button" onClick={close}>
            Cancel
          </Button>
          <Button variant="primary" type="submit" loading={busy}>
            Save preset
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
