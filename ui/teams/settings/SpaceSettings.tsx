// A team space's own settings: members and invites, look, rules, focus blocks, and leaving or
// deleting. Every change goes through the space operations, which report their own failures.
import { Check } from "lucide-react";
import { spaceIcons } from "../../core/spaces/icons.ts";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useMe } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import type { Invite, Member, MemberRole, Workspace } from "../../core/hub/records.ts";
import { Button, Field, Segmented, Switch, TextInput, textNow, useShake } from "../../core/kit/index.ts";
import {
  changeMemberColor, changeMemberRole, deleteSpace, inviteToSpace, leaveSpace, removeSpaceLogo, removeSpaceMember,
  reportWorkspaceError, saveSpaceChanges, saveSpaceRhythm, setSpaceBlocks, uploadSpaceLogo, withdrawInvite,
} from "../../core/spaces/actions.ts";
import { useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { formatInviteCode, memberColor, memberPalette, roleLabels, visibilityRules, boardSharingRules, workspaceColor } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import {
  canEditColour, checkRhythm, copyChain, currencyError, currencyInput, inviteExpiry, inviteMessage, isSingleGrapheme, rhythmLimits,
  spaceIconNames, type RhythmKey,
} from "../people/rules.ts";

export type SpaceSection = "space.members" | "space.look" | "space.rules" | "space.focus" | "space.leave";

const iconGlyphs = spaceIcons;

const ownerOnlyNote = "Only the owner can change this.";

// ---- copying -------------------------------------------------------------------------------------------

function copyByHand(text: string): boolean {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.select();
  try {
    return document.execCommand("copy");
  } finally {
    area.remove();
  }
}

export async function copyText(text: string): Promise<boolean> {
  const ok = await copyChain(text, {
    clipboard: (t) => (navigator.clipboard ? navigator.clipboard.writeText(t) : Promise.reject(new Error("no clipboard"))),
    fallback: copyByHand,
  });
  if (!ok) showToast("error", "Couldn’t copy. Select the text and copy it by hand.");
  return ok;
}

function CopyButton({ text, label }: { text: string; label: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1600);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <Button size="sm" onClick={() => void copyText(text).then((ok) => ok && setCopied(true))}>
      {copied ? "Copied" : label}
    </Button>
  );
}

// ---- members ---------------------------------------------------------------------------------------------

export function MemberColourPicker({ workspace, member, members }: { workspace: Workspace; member: Member; members: Member[] }) {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const [open, setOpen] = useState(false);
  const colour = memberColor(member);
  const editable = me !== null && canEditColour({ role: workspace.role, user_id: me }, member.user_id);
  if (!editable) {
    return <span className="inline-block h-3.5 w-3.5 rounded-full" style={{ background: colour }} title={`${member.name}’s colour`} aria-label={`${member.name}’s colour`} />;
  }
  return (
    <div className="relative">
      <button type="button" className="h-4 w-4 rounded-full ring-1 ring-line" style={{ background: colour }} aria-label="Change colour" title="Change colour" onClick={() => setOpen(!open)} />
      {open && (
        <div className="absolute right-0 z-20 mt-1 w-[200px] rounded-[10px] border border-line bg-raised p-2 shadow-lg">
          <div className="grid grid-cols-6 gap-1.5">
            {memberPalette.map((c) => {
              const other = members.find((m) => m.user_id !== member.user_id && memberColor(m) === c);
              const current = c === colour;
              return (
                <button
                  key={c}
                  type="button"
                  className="flex h-6 w-6 items-center justify-center rounded-full"
                  style={{ background: c, opacity: other && !current ? 0.35 : 1 }}
                  title={current ? "Current colour" : other ? `Also ${other.name}’s colour` : c}
                  aria-label={current ? "Current colour" : other ? `Also ${other.name}’s colour` : c}
                  onClick={() => {
                    setOpen(false);
                    void changeMemberColor(workspace, member.user_id, c);
                  }}
                >
                  {current && <Check size={12} className="text-white" />}
                </button>
              );
            })}
          </div>
          <p className="mt-2 text-[11px] text-fg-3">Faded colours are in use by a teammate.</p>
        </div>
      )}
    </div>
  );
}

function NewInvitePanel({ invite, onDone, workspace }: { invite: Invite; onDone: () => void; workspace: Workspace }) {
  const code = formatInviteCode(invite.code ?? "");
  return (
    <div className="flex flex-col gap-2 rounded-[12px] border border-focus/40 bg-raised p-3 text-[12.5px]" data-testid="new-invite">
      <p className="font-medium text-fg">
        Invite for {invite.email} as {roleLabels[invite.role].toLowerCase()}
      </p>
      <div className="flex items-center gap-2">
        <code className="font-mono text-[14px] tracking-wide text-fg" data-testid="invite-code">{code}</code>
        <CopyButton text={code} label="Copy code" />
      </div>
      <p className="text-fg-2">{inviteMessage(code)}</p>
      <p className="text-fg-3">Already on Vantle? The same code works in Team → Join with a code.</p>
      <div className="flex flex-wrap items-center gap-2">
        <CopyButton text={inviteMessage(code)} label="Copy message" />
        <span className="text-fg-3">{inviteExpiry(invite.expires_at, Date.now())}</span>
        <span className="flex-1" />
        <Button size="sm" variant="ghost" onClick={() => void withdrawInvite(workspace, invite.id).then((ok) => ok && onDone())}>Revoke</Button>
        <Button size="sm" onClick={onDone}>Done</Button>
      </div>
    </div>
  );
}

function InviteForm({ workspace, onInvited }: { workspace: Workspace; onInvited: (invite: Invite) => void }) {
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<"member" | "manager">("member");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const { controls, shake } = useShake();
  const field = useRef<HTMLInputElement>(null);
  const owner = workspace.role === "owner";
  const refuse = (text: string) => {
    setError(text);
    shake();
    field.current?.focus();
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const address = textNow(field.current, email).trim();
    if (address === "") return refuse("Enter their email address.");
    if (!/^\S+@\S+\.\S+$/.test(address)) return refuse("That doesn’t look like an email address.");
    setBusy(true);
    try {
      const invite = await inviteToSpace(workspace, address, owner ? role : "member");
      setEmail("");
      onInvited(invite);
    } catch (failure) {
      if (failure instanceof HubError && failure.status === 422) refuse(failure.field("email") ?? failure.field("role") ?? failure.message);
      else reportWorkspaceError(failure, workspace.id);
    } finally {
      setBusy(false);
    }
  };
  const hint = `${owner ? "Managers see every timer and can invite members." : "As a manager you can invite members."} You get a code to send them; it only works for that email address.`;
  return (
    <form noValidate className="flex flex-col gap-2" onSubmit={(e) => void submit(e)}>
      <Field label="Email address" hint={hint} error={error} shake={controls}>
        <TextInput ref={field} type="email" placeholder="sam@studio.com" value={email} onChange={(e) => { setEmail(e.target.value); setError(null); }} />
      </Field>
      <div className="flex items-center justify-end gap-2">
        {owner && (
          <Segmented layoutId="invite-role" size="sm" value={role} onChange={setRole} options={[{ value: "member", label: "Member" }, { value: "manager", label: "Manager" }]} />
        )}
        <Button type="submit" variant="primary" loading={busy}>Invite</Button>
      </div>
    </form>
  );
}

function MembersSection({ workspace }: { workspace: Workspace }) {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const members = workspace.members ?? [];
  const invites = workspace.invites ?? [];
  const [fresh, setFresh] = useState<number | null>(null);
  const freshInvite = invites.find((i) => i.id === fresh) ?? null;
  const owner = workspace.role === "owner";
  const ask = useUiStore((s) => s.ask);
  const remove = (m: Member) =>
    ask({
      title: `Remove ${m.name}?`,
      body: `${m.name} loses access to “${workspace.name}” and its shared boards. Boards they shared go back to being theirs alone. Their logged time stays with them.`,
      confirmLabel: "Remove from team",
      danger: true,
      onConfirm: async () => {
        if (await removeSpaceMember(workspace, m.user_id)) showToast("info", `${m.name} was removed from the team.`);
      },
    });
  return (
    <div className="flex flex-col gap-6" data-testid="space-members">
      <section className="flex flex-col gap-2">
        <h3 className="text-[13px] font-semibold text-fg">
          Members <span className="text-fg-3">{members.length}</span>
        </h3>
        <ul className="flex flex-col divide-y divide-line rounded-[12px] border border-line">
          {members.map((m) => (
            <li key={m.user_id} className="flex items-center gap-3 px-3 py-2" data-testid="member-row">
              <span
                className="flex h-7 w-7 items-center justify-center rounded-full text-[12px] font-semibold"
                style={{ background: `color-mix(in srgb, ${memberColor(m)} 24%, transparent)`, color: memberColor(m) }}
              >
                {m.name.trim().charAt(0).toUpperCase()}
              </span>
              <div className="min-w-0 flex-1">
                <p className="truncate text-[13px] text-fg">
                  {m.name} {m.user_id === me && <span className="text-fg-3">You</span>}
                </p>
                {m.email && <p className="truncate text-[11.5px] text-fg-3">{m.email}</p>}
              </div>
              <MemberColourPicker workspace={workspace} member={m} members={members} />
              {owner && m.role !== "owner" ? (
                <>
                  <select
                    aria-label={`Role for ${m.name}`}
                    className="rounded-md border border-line bg-surface px-2 py-1 text-[12px]"
                    value={m.role}
                    onChange={(e) => void changeMemberRole(workspace, m.user_id, e.target.value as MemberRole)}
                  >
                    <option value="member">Member</option>
                    <option value="manager">Manager</option>
                  </select>
                  <Button size="sm" variant="ghost" aria-label={`Remove ${m.name}`} onClick={() => remove(m)}>Remove</Button>
                </>
              ) : (
                <span className="rounded-full bg-track px-2 py-0.5 text-[11px] text-fg-2">{roleLabels[m.role]}</span>
              )}
            </li>
          ))}
        </ul>
        <p className="text-[11.5px] text-fg-3">
          {workspace.seats.used} of {workspace.seats.limit ?? "unlimited"} seats · Free while in beta
        </p>
      </section>
      {workspace.role !== "member" && (
        <section className="flex flex-col gap-3">
          <h3 className="text-[13px] font-semibold text-fg">Invite people</h3>
          <InviteForm workspace={workspace} onInvited={(i) => setFresh(i.id)} />
          {freshInvite && <NewInvitePanel invite={freshInvite} workspace={workspace} onDone={() => setFresh(null)} />}
          {invites.filter((i) => i.id !== fresh).length > 0 && (
            <div className="flex flex-col gap-2">
              <h4 className="text-[12px] font-medium text-fg-2">Pending invites · {invites.filter((i) => i.id !== fresh).length}</h4>
              <ul className="flex flex-col gap-2">
                {invites
                  .filter((i) => i.id !== fresh)
                  .map((i) => {
                    const code = formatInviteCode(i.code ?? "");
                    return (
                      <li key={i.id} className="flex flex-wrap items-center gap-2 rounded-[10px] border border-line px-3 py-2 text-[12px]">
                        <span className="text-fg">{i.email}</span>
                        <span className="rounded-full bg-track px-2 py-0.5 text-[11px] text-fg-2">{roleLabels[i.role]}</span>
                        {code && <code className="font-mono text-fg-2">{code}</code>}
                        <span className="text-fg-3">{inviteExpiry(i.expires_at, Date.now())}</span>
                        <span className="flex-1" />
                        {code && <CopyButton text={inviteMessage(code)} label="Copy message" />}
                        {code && <CopyButton text={code} label="Copy code" />}
                        <Button size="sm" variant="ghost" onClick={() => void withdrawInvite(workspace, i.id)}>Revoke</Button>
                      </li>
                    );
                  })}
              </ul>
            </div>
          )}
        </section>
      )}
    </div>
  );
}

// ---- look -------------------------------------------------------------------------------------------------

function LookSection({ workspace }: { workspace: Workspace }) {
  const [name, setName] = useState(workspace.name);
  const [nameError, setNameError] = useState<string | null>(null);
  const [currency, setCurrency] = useState(workspace.currency ?? "GBP");
  const [currencyProblem, setCurrencyProblem] = useState<string | null>(null);
  const [emoji, setEmoji] = useState(workspace.icon && !spaceIconNames.includes(workspace.icon as never) ? workspace.icon : "");
  const nameShake = useShake();
  const currencyShake = useShake();
  const file = useRef<HTMLInputElement>(null);
  const savedCurrency = workspace.currency ?? "GBP";

  const saveName = async () => {
    const wanted = name.trim();
    if (wanted === "") {
      setNameError("A team needs a name.");
      nameShake.shake();
      return;
    }
    if (await saveSpaceChanges(workspace, { name: wanted })) showToast("success", "Team renamed.");
    else setName(workspace.name);
  };
  const saveCurrency = async () => {
    const problem = currencyError(currency);
    if (problem) {
      setCurrencyProblem(problem);
      currencyShake.shake();
      return;
    }
    if (await saveSpaceChanges(workspace, { currency })) showToast("success", `Money on ${workspace.name}’s boards is in ${currency} now.`);
    else setCurrency(savedCurrency);
  };
  const saveEmoji = () => {
    const text = emoji.trim();
    if (text === "" || text === workspace.icon) return;
    if (!isSingleGrapheme(text)) {
      showToast("error", "Type a single emoji.");
      return;
    }
    void saveSpaceChanges(workspace, { icon: text });
  };
  const colour = workspaceColor(workspace);
  const Glyph = workspace.icon ? iconGlyphs[workspace.icon as keyof typeof iconGlyphs] : undefined;

  return (
    <div className="flex flex-col gap-6" data-testid="space-look">
      <Field label="Team name" error={nameError} shake={nameShake.controls}>
        <div className="flex gap-2">
          <TextInput value={name} maxLength={80} onChange={(e) => { setName(e.target.value); setNameError(null); }} />
          {name.trim() !== workspace.name && <Button variant="primary" onClick={() => void saveName()}>Save</Button>}
        </div>
      </Field>
      <Field
        label="Currency"
        hint="Quotes, rates and receipts on this space’s boards are in this. A board linked to a client uses the client’s instead."
        error={currencyProblem}
        shake={currencyShake.controls}
      >
        <div className="flex gap-2">
          <TextInput className="w-24 font-mono" value={currency} maxLength={3} onChange={(e) => { setCurrency(currencyInput(e.target.value)); setCurrencyProblem(null); }} />
          {currency !== savedCurrency && <Button variant="primary" onClick={() => void saveCurrency()}>Save</Button>}
        </div>
      </Field>
      {"colour" in workspace && (
        <>
          <section className="flex flex-col gap-2">
            <h3 className="text-[13px] font-medium text-fg">Colour</h3>
            <div className="flex flex-wrap items-center gap-1.5">
              {memberPalette.map((c) => (
                <button
                  key={c}
                  type="button"
                  className="flex h-6 w-6 items-center justify-center rounded-full"
                  style={{ background: c }}
                  aria-label={workspace.colour === c ? "Current colour" : c}
                  title={workspace.colour === c ? "Current colour" : c}
                  onClick={() => void saveSpaceChanges(workspace, { colour: c })}
                >
                  {workspace.colour === c && <Check size={12} className="text-white" />}
                </button>
              ))}
              <Button size="sm" variant="ghost" title="Go back to the default colour" onClick={() => void saveSpaceChanges(workspace, { colour: null })}>
                Default
              </Button>
            </div>
            <p className="text-[12px] text-fg-3">Everyone in the team sees this colour down the side of the app while they are in this space.</p>
          </section>
          <section className="flex flex-col gap-2">
            <h3 className="text-[13px] font-medium text-fg">Icon</h3>
            <div className="flex items-center gap-3">
              <span
                className="flex h-9 w-9 items-center justify-center rounded-[10px] text-[18px]"
                style={{ background: `color-mix(in srgb, ${colour} 22%, transparent)`, color: colour }}
              >
                {Glyph ? <Glyph size={18} /> : workspace.icon ? workspace.icon : workspace.name.trim().slice(0, 2).toUpperCase()}
              </span>
              <p className="text-[12px] text-fg-3">
                How the space shows at the top of the sidebar, in its colour.{workspace.logo_url ? " The logo stands in for it while there is one." : ""}
              </p>
            </div>
            <div className="flex flex-wrap gap-1">
              {spaceIconNames.map((n) => {
                const Icon = iconGlyphs[n];
                const current = workspace.icon === n;
                return (
                  <button
                    key={n}
                    type="button"
                    aria-label={n}
                    aria-pressed={current}
                    className={`rounded-md p-1.5 ${current ? "bg-track text-fg" : "text-fg-2 hover:bg-track"}`}
                    onClick={() => void saveSpaceChanges(workspace, { icon: current ? null : n })}
                  >
                    <Icon size={15} />
                  </button>
                );
              })}
            </div>
            <div className="flex items-center gap-2">
              <TextInput
                aria-label="Emoji for the space"
                placeholder="Or an emoji"
                className="w-32"
                value={emoji}
                onChange={(e) => setEmoji(e.target.value)}
                onBlur={saveEmoji}
                onKeyDown={(e) => e.key === "Enter" && saveEmoji()}
              />
              {workspace.icon && (
                <Button size="sm" variant="ghost" onClick={() => { setEmoji(""); void saveSpaceChanges(workspace, { icon: null }); }}>
                  Use initials
                </Button>
              )}
            </div>
          </section>
          <section className="flex flex-col gap-2">
            <h3 className="text-[13px] font-medium text-fg">Logo</h3>
            <div className="flex items-center gap-3">
              {workspace.logo_url ? <img src={workspace.logo_url} alt="" className="h-10 w-10 rounded-[10px] object-cover" /> : <span className="text-[12px] text-fg-3">No logo</span>}
              <input
                ref={file}
                type="file"
                accept="image/png,image/jpeg,image/webp"
                className="hidden"
                onChange={(e) => {
                  const picked = e.target.files?.[0];
                  e.target.value = "";
                  if (picked) void uploadSpaceLogo(workspace, picked).then((ok) => ok && showToast("success", "Logo updated."));
                }}
              />
              <Button size="sm" onClick={() => file.current?.click()}>Upload logo</Button>
              {workspace.logo_url && (
                <Button size="sm" variant="ghost" onClick={() => void removeSpaceLogo(workspace).then((ok) => ok && showToast("info", "Logo removed."))}>
                  Remove
                </Button>
              )}
            </div>
            <p className="text-[12px] text-fg-3">PNG, JPG or WebP, up to 512 KB. It shows at the top of the sidebar for everyone in this space.</p>
          </section>
        </>
      )}
    </div>
  );
}

// ---- rules ------------------------------------------------------------------------------------------------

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

function RulesSection({ workspace }: { workspace: Workspace }) {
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
            <Choice key={k} title={boardSharingRules[k].title} body={boardSharingRules[k].body} active={workspace.board_makers === k} disabled={!owner} onPick={() => void saveSpaceChanges(workspace, { board_makers: k })} />
          ))}
          <p className="text-[12px] text-fg-3">Boards already in the space stay where they are.</p>
        </section>
      )}
      <section className="flex flex-col gap-2" role="radiogroup" aria-label="Who can see timers">
        <h3 className="text-[13px] font-medium text-fg">Who can see timers</h3>
        {(Object.keys(visibilityRules) as Workspace["timer_visibility"][]).map((k) => (
          <Choice key={k} title={visibilityRules[k].title} body={visibilityRules[k].body} active={workspace.timer_visibility === k} disabled={!owner} onPick={() => void saveSpaceChanges(workspace, { timer_visibility: k })} />
        ))}
        {owner && <p className="text-[12px] text-fg-3">Anyone can start a session as Private: teammates then see that they’re focusing, but not on what.</p>}
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="text-[13px] font-medium text-fg">Task requests</h3>
        <div className="flex items-start gap-3">
          <div className="flex-1 text-[12px] text-fg-2">
            <p className="text-[13px] text-fg">Members can send requests to each other</p>
            <p>
              The owner and managers can always ask a teammate to pick up a task on a shared board. {workspace.member_requests ? "Members can too." : "Members can’t, until this is on."}
            </p>
            {owner && <p className="mt-1 text-fg-3">A request never touches anyone’s timer: the person asked accepts, puts it off until their block ends, or declines.</p>}
          </div>
          <Switch label="Members can send requests to each other" checked={workspace.member_requests} disabled={!owner} onChange={(v) => void saveSpaceChanges(workspace, { member_requests: v })} />
        </div>
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="text-[13px] font-medium text-fg">Job prices</h3>
        <div className="flex items-start gap-3">
          <div className="flex-1 text-[12px] text-fg-2">
            <p className="text-[13px] text-fg">Members can see job prices</p>
            <p>
              Quotes, what a job works out at per hour, extras’ prices and invoices. The owner and managers always see them. {workspace.team_sees_prices ? "Members do too." : "Members see the times only."}
            </p>
          </div>
          <Switch label="Members can see job prices" checked={workspace.team_sees_prices} disabled={!owner} onChange={(v) => void saveSpaceChanges(workspace, { team_sees_prices: v })} />
        </div>
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="text-[13px] font-medium text-fg">Changes to jobs</h3>
        <p className="text-[12px] text-fg-2">Who hears when a card is added to a quoted job and isn’t priced yet. The owner always does; the person who added it never does.</p>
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

// ---- focus blocks -------------------------------------------------------------------------------------------

const rhythmKeys = Object.keys(rhythmLimits) as RhythmKey[];

function FocusSection({ workspace }: { workspace: Workspace }) {
  const rhythm = workspace.rhythm;
  const manages = workspace.role !== "member";
  const ownBlocks = useMe().data?.settings?.blocks;
  const [fields, setFields] = useState<Record<RhythmKey, string>>(() =>
    Object.fromEntries(rhythmKeys.map((k) => [k, rhythm?.[k] === null || rhythm?.[k] === undefined ? "" : String(rhythm[k])])) as Record<RhythmKey, string>,
  );
  const [errors, setErrors] = useState<Partial<Record<RhythmKey, string>>>({});
  const shake = useShake();
  const save = async () => {
    const checked = checkRhythm(fields);
    if ("errors" in checked) {
      setErrors(checked.errors);
      shake.shake();
      return;
    }
    setErrors({});
    if (await saveSpaceRhythm(workspace, checked.values)) showToast("success", `Block lengths saved for ${workspace.name}.`);
  };
  const blocksValue = workspace.blocks === null ? "own" : workspace.blocks ? "on" : "off";
  const blocksText =
    blocksValue === "off"
      ? "Off: pomodoro is out of the pickers here for everyone, whatever they use elsewhere. Typing a task starts an open timer."
      : blocksValue === "on"
        ? "On for everyone here, whatever they use elsewhere."
        : ownBlocks === false
          ? "Each member’s own setting applies. Yours is off, so there are no blocks for you here: switch them on under You → Focus blocks."
          : "Each member’s own setting applies (You → Focus blocks).";
  return (
    <div className="flex flex-col gap-6" data-testid="space-focus">
      <p className="text-[12px] text-fg-2">What a pomodoro run on {workspace.name}’s boards starts with. An empty field leaves that length to each member.</p>
      {!manages && <p className="text-[12px] text-fg-3">Only the owner and managers can change these.</p>}
      {manages ? (
        <div className="grid grid-cols-2 gap-3">
          {rhythmKeys.map((k) => (
            <Field key={k} label={rhythmLimits[k].label} hint={k === "long_break_every" ? "0 = no long breaks" : undefined} error={errors[k] ?? null} shake={errors[k] ? shake.controls : undefined}>
              <TextInput inputMode="numeric" placeholder="Each member’s own" value={fields[k]} onChange={(e) => setFields({ ...fields, [k]: e.target.value })} />
            </Field>
          ))}
          <Button variant="primary" className="col-span-2 justify-self-end" onClick={() => void save()}>Save</Button>
        </div>
      ) : (
        <ul className="flex flex-col gap-1 text-[13px]">
          {rhythmKeys.map((k) => (
            <li key={k} className="flex justify-between">
              <span className="text-fg-2">{rhythmLimits[k].label}</span>
              <span>{rhythm?.[k] === null || rhythm?.[k] === undefined ? "Each member’s own" : `${rhythm[k]} ${rhythmLimits[k].unit}`}</span>
            </li>
          ))}
        </ul>
      )}
      <div className={`flex items-start gap-3 ${manages ? "" : "opacity-60"}`}>
        <div className="flex-1">
          <p className="text-[13px] text-fg">Lock these for everyone on this space’s boards</p>
          <p className="text-[12px] text-fg-2">{rhythm?.locked ? "The lengths set here are used whatever a member has set for themselves." : "Members can still set their own lengths on a board."}</p>
        </div>
        <Switch label="Lock these for everyone on this space’s boards" checked={rhythm?.locked ?? false} disabled={!manages} onChange={(locked) => void saveSpaceRhythm(workspace, { locked })} />
      </div>
      <div className={`flex flex-col gap-2 ${manages ? "" : "opacity-60"}`}>
        <p className="text-[13px] text-fg">Blocks and breaks on this space’s boards</p>
        <Segmented
          layoutId="space-blocks"
          disabled={!manages}
          value={blocksValue}
          onChange={(v) => void setSpaceBlocks(workspace, v === "own" ? null : v === "on")}
          options={[{ value: "own", label: "Each member’s own" }, { value: "on", label: "On" }, { value: "off", label: "Off" }]}
        />
        <p className="text-[12px] text-fg-2">{blocksText}</p>
      </div>
    </div>
  );
}

// ---- leaving ---------------------------------------------------------------------------------------------------

function LeaveSection({ workspace, onGone }: { workspace: Workspace; onGone: () => void }) {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const ask = useUiStore((s) => s.ask);
  const count = workspace.member_count;
  if (workspace.role === "owner") {
    return (
      <div className="flex flex-col items-start gap-2" data-testid="space-leave">
        <h3 className="text-[13px] font-semibold text-fg">Delete the team</h3>
        <p className="text-[12px] text-fg-2">Deleting the team removes it for everyone.</p>
        <Button
          variant="danger"
          onClick={() =>
            ask({
              title: `Delete ${workspace.name}?`,
              body: `This removes the team for all ${count} member${count === 1 ? "" : "s"} and cancels pending invites. Shared boards go back to their owners, and everyone keeps their own logged time. This can’t be undone.`,
              confirmLabel: "Delete team",
              danger: true,
              onConfirm: async () => {
                if (await deleteSpace(workspace)) {
                  onGone();
                  showToast("info", `“${workspace.name}” was deleted.`);
                }
              },
            })
          }
        >
          Delete team
        </Button>
      </div>
    );
  }
  return (
    <div className="flex flex-col items-start gap-2" data-testid="space-leave">
      <h3 className="text-[13px] font-semibold text-fg">Leave the team</h3>
      <p className="text-[12px] text-fg-2">Leaving stops sharing your timer with this team.</p>
      <Button
        variant="danger"
        onClick={() =>
          ask({
            title: `Leave ${workspace.name}?`,
            body: "You lose access to the team’s shared boards and teammates stop seeing your timer. Boards you shared go back to being yours alone. You’ll need a new invite to come back.",
            confirmLabel: "Leave team",
            danger: true,
            onConfirm: async () => {
              if (me !== null && (await leaveSpace(workspace, me))) {
                onGone();
                showToast("info", `You left “${workspace.name}”.`);
              }
            },
          })
        }
      >
        Leave team
      </Button>
    </div>
  );
}

// ---- the sections ---------------------------------------------------------------------------------------------

export function SpaceSettings({ workspaceId, section, onGone }: { workspaceId: number; section: SpaceSection; onGone: () => void }) {
  const detail = useWorkspaceDetail(workspaceId);
  if (detail.isPending) {
    return (
      <div className="flex flex-col gap-3">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-16 animate-pulse rounded-[12px] bg-track" />
        ))}
      </div>
    );
  }
  if (!detail.data) {
    return (
      <div className="flex flex-col items-start gap-2 text-[12.5px]">
        <p className="font-medium text-fg">Couldn’t load this team</p>
        <p className="text-fg-2">{errorText(detail.error)}</p>
        <Button size="sm" onClick={() => void detail.refetch()}>Retry</Button>
      </div>
    );
  }
  const workspace = detail.data;
  switch (section) {
    case "space.members":
      return <MembersSection workspace={workspace} />;
    case "space.look":
      return <LookSection key={`${workspace.name}|${workspace.currency}`} workspace={workspace} />;
    case "space.rules":
      return <RulesSection workspace={workspace} />;
    case "space.focus":
      return <FocusSection workspace={workspace} />;
    case "space.leave":
      return <LeaveSection workspace={workspace} onGone={onGone} />;
  }
}

