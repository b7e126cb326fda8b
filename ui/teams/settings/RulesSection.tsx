// A team space's rules: who can add boards to it and who can see timers; the owner changes them.
import type { Workspace } from "../../core/hub/records.ts";
import { Switch } from "../../core/kit/index.ts";
import { saveSpaceChanges } from "../../core/spaces/actions.ts";
import { roleLabels, visibilityRules, boardSharingRules } from "../../core/spaces/model.ts";

const ownerOnlyNote = "Only the owner can change this.";

function Choice({ title, body, active, disabled, onPick }: { title: string; body: string; active: boolean; disabled: boolean; onPick: () => void }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={active}
      disabled={disabled}
      title={disabled ? ownerOnlyNote : undefined}
      className={`flex flex-col items-start gap-0.5 rounded-[10px] border px-3 py-2 text-left ${active ? "border-focus bg-focus/10" : "border-line"} ${disabled ? "opacity-60" : "hover:bg-track"}`}
      onClick={onPick}
    >
      <span className="text-[13px] font-medium text-fg">{title}</span>
      <span className="text-[12px] text-fg-2">{body}</span>
    </button>
  );
}

export function RulesSection({ workspace }: { workspace: Workspace }) {
  const owner = workspace.role === "owner";
  const others = (workspace.members ?? []).filter((m) => m.role !== "owner");
  const listeners = workspace.job_changes_notify ?? [];
  return (
    <div className="flex flex-col gap-6" data-testid="space-rules">
      {!owner && <p className="text-[12px] text-fg-3">{ownerOnlyNote}</p>}
      {"board_makers" in workspace && (
        <section className="flex flex-col gap-2" role="radiogroup" aria-label="Who can add boards to this space">
          <h3 className="text-[13px] font-medium text-fg">Who can add boards to this space</h3>
          {(Object.keys(boardSharingRules) as Workspace["board_makers"][]).map((k) => (
            <Choice
              key={k}
              title={boardSharingRules[k].title}
              body={boardSharingRules[k].body}
              active={workspace.board_makers === k}
              disabled={!owner}
              onPick={() => void saveSpaceChanges(workspace, { board_makers: k })}
            />
          ))}
          <p className="text-[12px] text-fg-3">Boards already in the space stay where they are.</p>
        </section>
      )}
      <section className="flex flex-col gap-2" role="radiogroup" aria-label="Who can see timers">
        <h3 className="text-[13px] font-medium text-fg">Who can see timers</h3>
        {(Object.keys(visibilityRules) as Workspace["timer_visibility"][]).map((k) => (
          <Choice
            key={k}
            title={visibilityRules[k].title}
            body={visibilityRules[k].body}
            active={workspace.timer_visibility === k}
            disabled={!owner}
            onPick={() => void saveSpaceChanges(workspace, { timer_visibility: k })}
          />
        ))}
        {owner && <p className="text-[12px] text-fg-3">Anyone can start a session as Private: teammates then see that they’re focusing, but not on what.</p>}
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="text-[13px] font-medium text-fg">Task requests</h3>
        <div className="flex items-start gap-3">
          <div className="flex-1 text-[12px] text-fg-2">
            <p className="text-[13px] text-fg">Members can send requests to each other</p>
            <p>
              The owner and managers can always ask a teammate to pick up a task on a shared board.{" "}
              {workspace.member_requests ? "Members can too." : "Members can’t, until this is on."}
            </p>
            {owner && (
              <p className="mt-1 text-fg-3">
                A request never touches anyone’s timer: the person asked accepts, puts it off until their block ends, or declines.
              </p>
            )}
          </div>
          <Switch
            label="Members can send requests to each other"
            checked={workspace.member_requests}
            disabled={!owner}
            onChange={(v) => void saveSpaceChanges(workspace, { member_requests: v })}
          />
        </div>
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="text-[13px] font-medium text-fg">Job prices</h3>
        <div className="flex items-start gap-3">
          <div className="flex-1 text-[12px] text-fg-2">
            <p className="text-[13px] text-fg">Members can see job prices</p>
            <p>
              Quotes, what a job works out at per hour, extras’ prices and invoices. The owner and managers always see them.{" "}
              {workspace.team_sees_prices ? "Members do too." : "Members see the times only."}
            </p>
          </div>
          <Switch
            label="Members can see job prices"
            checked={workspace.team_sees_prices}
            disabled={!owner}
            onChange={(v) => void saveSpaceChanges(workspace, { team_sees_prices: v })}
          />
        </div>
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="text-[13px] font-medium text-fg">Changes to jobs</h3>
        <p className="text-[12px] text-fg-2">
          Who hears when a card is added to a quoted job and isn’t priced yet. The owner always does; the person who added it never does.
        </p>
        {others.length === 0 ? (
          <p className="text-[12px] text-fg-3">No one else is in the space yet.</p>
        ) : (
          others.map((m) => (
            <div key={m.user_id} className="flex items-center justify-between gap-3 text-[13px]">
              <span>
                {m.name} · {roleLabels[m.role]}
              </span>
              <Switch
                label={`${m.name} hears about changes to jobs`}
                checked={listeners.includes(m.user_id)}
                disabled={!owner}
                onChange={(on) =>
                  void saveSpaceChanges(workspace, {
                    job_changes_notify: on ? [...listeners, m.user_id] : listeners.filter((id) => id !== m.user_id),
                  })
                }
              />
            </div>
          ))
        )}
      </section>
    </div>
  );
}
