// The settings section "Teams" of a team space, and the board list's team picker.
import { Trash2 } from "lucide-react";
import { useState } from "react";
import type { Board, Team, Workspace } from "../../core/hub/records.ts";
import { Button, Chip, TextInput } from "../../core/kit/index.ts";
import { useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { memberColor, memberPalette } from "../../core/spaces/model.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { addTeam, removeTeam, saveTeam, setTeamsOfBoard, useSpaceTeams } from "./hooks.ts";
import { canManageTeams, teamColour } from "./rules.ts";

function TeamCard({ team, workspace }: { team: Team; workspace: Workspace }) {
  const manages = canManageTeams(workspace.role);
  const members = useWorkspaceDetail(workspace.id).data?.members ?? [];
  const [name, setName] = useState(team.name);
  const ask = useUiStore((s) => s.ask);
  const saveName = () => {
    const wanted = name.trim();
    if (wanted === "" || wanted === team.name) {
      setName(team.name);
      return;
    }
    void saveTeam(workspace.id, team.id, { name: wanted }).then((saved) => !saved && setName(team.name));
  };
  const people = team.member_ids.length;
  const boards = team.boards.length;
  return (
    <li className="flex flex-col gap-2 rounded-[12px] border border-line p-3" data-testid="team-card">
      <div className="flex items-center gap-2">
        <span className="h-3 w-3 shrink-0 rounded-full" style={{ background: teamColour(team) }} />
        {manages ? (
          <TextInput
            aria-label="Team name"
            className="h-8"
            value={name}
            maxLength={80}
            onChange={(e) => setName(e.target.value)}
            onBlur={saveName}
            onKeyDown={(e) => e.key === "Enter" && saveName()}
          />
        ) : (
          <span className="text-[13px] font-medium text-fg">{team.name}</span>
        )}
        {manages && (
          <button
            type="button"
            aria-label={`Delete ${team.name}`}
            className="rounded-md p-1.5 text-fg-3 hover:bg-track"
            onClick={() =>
              ask({
                title: `Delete ${team.name}?`,
                body:
                  boards > 1
                    ? `Nobody leaves the space. Its boards go back to being for everyone in ${workspace.name}, unless also for another team.`
                    : `Nobody leaves the space. Its board goes back to being for everyone in ${workspace.name}, unless also for another team.`,
                confirmLabel: "Delete team",
                danger: true,
                onConfirm: async () => {
                  await removeTeam(workspace.id, team.id);
                },
              })
            }
          >
            <Trash2 size={14} />
          </button>
        )}
      </div>
      <p className="text-[12px] text-fg-3">
        {team.missive_team_id ? "Linked to Missive · " : ""}
        {people} {people === 1 ? "person" : "people"} · {boards} board{boards === 1 ? "" : "s"}
      </p>
      {manages && (
        <div className="flex flex-wrap gap-1" role="group" aria-label="Team colour">
          {memberPalette.slice(0, 10).map((c) => (
            <button
              key={c}
              type="button"
              aria-label={c}
              aria-pressed={team.colour === c}
              className={`h-5 w-5 rounded-full ${team.colour === c ? "ring-2 ring-fg" : ""}`}
              style={{ background: c }}
              onClick={() => void saveTeam(workspace.id, team.id, { colour: c })}
            />
          ))}
        </div>
      )}
      <div className="flex flex-wrap gap-1">
        {(manages ? members : members.filter((m) => team.member_ids.includes(m.user_id))).map((m) => {
          const inTeam = team.member_ids.includes(m.user_id);
          return manages ? (
            <Chip
              key={m.user_id}
              active={inTeam}
              color={memberColor(m)}
              onClick={() =>
                void saveTeam(workspace.id, team.id, {
                  member_ids: inTeam ? team.member_ids.filter((id) => id !== m.user_id) : [...team.member_ids, m.user_id],
                })
              }
            >
              {m.name}
            </Chip>
          ) : (
            <span key={m.user_id} className="rounded-full bg-track px-2 py-0.5 text-[11.5px] text-fg-2">
              {m.name}
            </span>
          );
        })}
      </div>
    </li>
  );
}

export function TeamsSection({ workspace }: { workspace: Workspace }) {
  const teams = useSpaceTeams(workspace.id);
  const [name, setName] = useState("");
  const manages = canManageTeams(workspace.role);
  const list = teams.data ?? [];
  const add = async () => {
    const wanted = name.trim();
    if (wanted === "") return;
    if (await addTeam(workspace.id, wanted)) setName("");
  };
  return (
    <div className="flex flex-col gap-4" data-testid="space-teams">
      <div>
        <h3 className="text-[13px] font-semibold text-fg">Teams</h3>
        <p className="text-[12px] text-fg-2">
          Teams group the people of {workspace.name}. A board can be for chosen teams: then only their members see it, along with the space’s owners and
          managers. A board for no team is for everyone in the space.
        </p>
      </div>
      {list.length === 0 && !manages && teams.data && <p className="text-[12px] text-fg-3">No teams yet.</p>}
      <ul className="flex flex-col gap-2">
        {list.map((t) => (
          <TeamCard key={`${t.id}:${t.name}`} team={t} workspace={workspace} />
        ))}
      </ul>
      {manages && (
        <form
          className="flex gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            void add();
          }}
        >
          <TextInput aria-label="New team" placeholder="New team, e.g. Support" maxLength={80} value={name} onChange={(e) => setName(e.target.value)} />
          <Button type="submit" disabled={name.trim() === ""}>
            Add team
          </Button>
        </form>
      )}
    </div>
  );
}

/** Who sees a board of the space: everyone, or chosen teams. Hidden while the space has no teams. */
export function TeamPicker({ board, workspace }: { board: Board; workspace: Workspace }) {
  const teams = useSpaceTeams(workspace.id).data ?? [];
  const [open, setOpen] = useState(false);
  if (teams.length === 0) return null;
  const mine = teams.filter((t) => t.boards.some((b) => b.provider === board.provider && b.board_id === board.id));
  const names = mine.map((t) => t.name).join(", ");
  const manages = canManageTeams(workspace.role);
  const set = (ids: number[]) => void setTeamsOfBoard(workspace.id, board.provider, board.id, ids);
  return (
    <div className="relative">
      <button
        type="button"
        disabled={!manages}
        className="rounded-full bg-track px-2 py-0.5 text-[11.5px] text-fg-2"
        title={mine.length > 0 ? `For ${names} only` : `For everyone in ${workspace.name}`}
        onClick={() => setOpen(!open)}
      >
        {mine.length > 0 ? names : "Everyone"}
      </button>
      {open && manages && (
        <div
          role="menu"
          aria-label={`Who sees ${board.name}`}
          className="absolute right-0 z-20 mt-1 min-w-[200px] rounded-[10px] border border-line bg-raised p-1 shadow-lg"
        >
          <p className="px-2 py-1 text-[11px] text-fg-3">Who sees {board.name}</p>
          <button
            type="button"
            role="menuitemradio"
            aria-checked={mine.length === 0}
            className="w-full rounded-md px-2 py-1.5 text-left text-[13px] hover:bg-track"
            onClick={() => {
              set([]);
              setOpen(false);
            }}
          >
            Everyone in the space
          </button>
          {teams.map((t) => {
            const on = mine.some((m) => m.id === t.id);
            return (
              <button
                key={t.id}
                type="button"
                role="menuitemcheckbox"
                aria-checked={on}
                className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[13px] hover:bg-track"
                onClick={() => set(on ? mine.filter((m) => m.id !== t.id).map((m) => m.id) : [...mine.map((m) => m.id), t.id])}
              >
                <span className="h-2.5 w-2.5 rounded-full" style={{ background: teamColour(t) }} />
                {t.name}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
