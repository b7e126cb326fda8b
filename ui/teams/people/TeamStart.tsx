// "Work alongside your team": the start of the Team screen for someone in no team space, with the
// two ways in: create a team (name, then how it tracks time) or join with an invite code.
import { Users } from "lucide-react";
import { useState, type FormEvent } from "react";
import { errorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import { Button, Field, Segmented, TextInput, useShake } from "../../core/kit/index.ts";
import { createSpace, joinSpace } from "../../core/spaces/actions.ts";
import { formatInviteCode, maxCodeLength } from "../../core/spaces/model.ts";
import { showToast } from "../../core/toast/store.ts";
import { teamBlocksChoice } from "../../sessions/model/index.ts";

export const startTexts = {
  title: "Work alongside your team",
  body: "See who’s focusing, what they’re on and how their timer is going, live. Share boards, and decide who can see whose timers.",
  createTitle: "Create a team",
  createBody: "You become the owner. Invite people by email and choose who can see whose timers.",
  joinTitle: "Join with a code",
  joinBody: "Got an invite code from a teammate? It works for the email address it was sent to.",
  nameEmpty: "Give your team a name.",
  codeEmpty: "Enter your invite code.",
  codeLength: "Invite codes are 20 characters.",
  ready: (name: string) => `“${name}” is ready. Invite your teammates from Manage.`,
  joined: (name: string) => `You’ve joined “${name}”.`,
} as const;

/** A refused create or join: a 422's (or a join's 404's) field message in place, else null to toast. */
function fieldError(error: unknown, field: string, statuses: number[]): string | null {
  if (!(error instanceof HubError) || !statuses.includes(error.status)) return null;
  return error.field(field) ?? error.message;
}

export function CreateTeamForm({ onDone }: { onDone?: () => void }) {
  const [step, setStep] = useState<"name" | "blocks">("name");
  const [name, setName] = useState("");
  const [blocks, setBlocks] = useState<"off" | "on">("off");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const { controls, shake } = useShake();

  const next = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "") {
      setError(startTexts.nameEmpty);
      shake();
      return;
    }
    setStep("blocks");
  };
  const create = async () => {
    if (busy) return;
    setBusy(true);
    try {
      const made = await createSpace(name.trim(), blocks === "on");
      showToast("success", startTexts.ready(made.name));
      onDone?.();
    } catch (failure) {
      const inPlace = fieldError(failure, "name", [422]);
      if (inPlace) {
        setError(inPlace);
        setStep("name");
        shake();
      } else showToast("error", errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  if (step === "blocks") {
    return (
      <div className="flex flex-col gap-3">
        <p className="text-[13px] font-medium text-fg">{teamBlocksChoice.title}</p>
        {teamBlocksChoice.paragraphs.map((p) => (
          <p key={p} className="text-[12.5px] text-fg-2">
            {p}
          </p>
        ))}
        <Segmented
          layoutId="team-blocks"
          value={blocks}
          onChange={setBlocks}
          options={[
            { value: "off", label: teamBlocksChoice.off },
            { value: "on", label: teamBlocksChoice.on },
          ]}
        />
        <div className="flex justify-end gap-2">
          <Button onClick={() => setStep("name")}>Back</Button>
          <Button variant="primary" loading={busy} onClick={() => void create()}>
            Create team
          </Button>
        </div>
      </div>
    );
  }
  return (
    <form noValidate className="flex flex-col gap-3" onSubmit={next}>
      <Field label="Team name" error={error} shake={controls}>
        <TextInput
          value={name}
          maxLength={80}
          placeholder="Acme Studio"
          onChange={(e) => {
            setName(e.target.value);
            setError(null);
          }}
        />
      </Field>
      <Button type="submit" variant="primary" className="self-end">
        Next
      </Button>
    </form>
  );
}

export function JoinTeamForm({ onDone }: { onDone?: () => void }) {
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const { controls, shake } = useShake();
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (code.length !== maxCodeLength) {
      setError(code === "" ? startTexts.codeEmpty : startTexts.codeLength);
      shake();
      return;
    }
    setBusy(true);
    try {
      const joined = await joinSpace(code);
      showToast("success", startTexts.joined(joined.name));
      onDone?.();
    } catch (failure) {
      const inPlace = fieldError(failure, "code", [422, 404]);
      if (inPlace) {
        setError(inPlace);
        shake();
      } else showToast("error", errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form noValidate className="flex flex-col gap-3" onSubmit={(e) => void submit(e)}>
      <Field label="Invite code" error={error} shake={controls}>
        <TextInput
          className="font-mono uppercase"
          placeholder="XXXXX-XXXXX-XXXXX-XXXXX"
          value={code}
          maxLength={29}
          spellCheck={false}
          onChange={(e) => {
            setCode(formatInviteCode(e.target.value));
            setError(null);
          }}
        />
      </Field>
      <Button type="submit" variant="primary" loading={busy} className="self-end">
        Join team
      </Button>
    </form>
  );
}

export function TeamStart() {
  return (
    <div className="mx-auto flex w-full max-w-[720px] flex-col items-center gap-6 p-8" data-testid="team-start">
      <div className="flex h-16 w-16 items-center justify-center rounded-full bg-track text-focus" aria-hidden>
        <Users size={30} />
      </div>
      <div className="flex flex-col items-center gap-2 text-center">
        <h1 className="text-[20px] font-semibold text-fg">{startTexts.title}</h1>
        <p className="max-w-md text-[13px] text-fg-2">{startTexts.body}</p>
      </div>
      <div className="grid w-full gap-4 sm:grid-cols-2">
        <section className="flex flex-col gap-3 rounded-[14px] border border-line bg-surface p-5" aria-label={startTexts.createTitle}>
          <h2 className="text-[14px] font-semibold text-fg">{startTexts.createTitle}</h2>
          <p className="text-[12.5px] text-fg-2">{startTexts.createBody}</p>
          <CreateTeamForm />
        </section>
        <section className="flex flex-col gap-3 rounded-[14px] border border-line bg-surface p-5" aria-label={startTexts.joinTitle}>
          <h2 className="text-[14px] font-semibold text-fg">{startTexts.joinTitle}</h2>
          <p className="text-[12.5px] text-fg-2">{startTexts.joinBody}</p>
          <JoinTeamForm />
        </section>
      </div>
    </div>
  );
}
