// A team space's members and invites: each member's role and colour, removing them, inviting by
// email or code, and the invites still open.
import { Check } from "lucide-react";
import { useRef, useState, type FormEvent } from "react";
import { HubError } from "../../core/hub/errors.ts";
import type { Invite, Member, MemberRole, Workspace } from "../../core/hub/records.ts";
import { Button, Field, Segmented, TextInput, textNow, useShake } from "../../core/kit/index.ts";
import { changeMemberColor, changeMemberRole, inviteToSpace, removeSpaceMember, reportWorkspaceError, withdrawInvite } from "../../core/spaces/actions.ts";
import { formatInviteCode, memberColor, memberPalette, roleLabels } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { canEditColour, inviteExpiry, inviteMessage } from "../people/rules.ts";
import { CopyButton } from "./copy.tsx";

export function MemberColourPicker({ workspace, member, members }: { workspace: Workspace; member: Member; members: Member[] }) {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const [open, setOpen] = useState(false);
  const colour = memberColor(member);
  const editable = me !== null && canEditColour({ role: workspace.role, user_id: me }, member.user_id);
  if (!editable) {
    return (
      <span
        className="inline-block h-3.5 w-3.5 rounded-full"
        style={{ background: colour }}
        title={`${member.name}’s colour`}
        aria-label={`${member.name}’s colour`}
      />
    );
  }
  return (
    <div className="relative">
      <button
        type="button"
        className="h-4 w-4 rounded-full ring-1 ring-line"
        style={{ background: colour }}
        aria-label="Change colour"
        title="Change colour"
        onClick={() => setOpen(!open)}
      />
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
        <code className="font-mono text-[14px] tracking-wide text-fg" data-testid="invite-code">
          {code}
        </code>
        <CopyButton text={code} label="Copy code" />
      </div>
      <p className="text-fg-2">{inviteMessage(code)}</p>
      <p className="text-fg-3">Already on Vantle? The same code works in Team → Join with a code.</p>
      <div className="flex flex-wrap items-center gap-2">
        <CopyButton text={inviteMessage(code)} label="Copy message" />
        <span className="text-fg-3">{inviteExpiry(invite.expires_at, Date.now())}</span>
        <span className="flex-1" />
        <Button size="sm" variant="ghost" onClick={() => void withdrawInvite(workspace, invite.id).then((ok) => ok && onDone())}>
          Revoke
        </Button>
        <Button size="sm" onClick={onDone}>
          Done
        </Button>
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
        <TextInput
          ref={field}
          type="email"
          placeholder="sam@studio.com"
          value={email}
          onChange={(e) => {
            setEmail(e.target.value);
            setError(null);
          }}
        />
      </Field>
      <div className="flex items-center justify-end gap-2">
        {owner && (
          <Segmented
            layoutId="invite-role"
            size="sm"
            value={role}
            onChange={setRole}
            options={[
              { value: "member", label: "Member" },
              { value: "manager", label: "Manager" },
            ]}
          />
        )}
        <Button type="submit" variant="primary" loading={busy}>
          Invite
        </Button>
      </div>
    </form>
  );
}

export function MembersSection({ workspace }: { workspace: Workspace }) {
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
                  <Button size="sm" variant="ghost" aria-label={`Remove ${m.name}`} onClick={() => remove(m)}>
                    Remove
                  </Button>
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
                        <Button size="sm" variant="ghost" onClick={() => void withdrawInvite(workspace, i.id)}>
                          Revoke
                        </Button>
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
