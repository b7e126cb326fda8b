// The small forms that make or join a team space. The team screens carry the fuller versions and
// register them here, so the space switcher offers the same create and join flows.
import { useState, type ComponentType, type FormEvent } from "react";
import { errorText } from "../hub/errorText.ts";
import { HubError } from "../hub/errors.ts";
import { Button, Field, TextInput, useShake } from "../kit/index.ts";
import { createSpace, joinSpace } from "./actions.ts";
import { formatInviteCode, maxCodeLength } from "./model.ts";

function useSubmit(run: () => Promise<unknown>, field: string, onDone: () => void) {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const { controls, shake } = useShake();
  const submit = async (event: FormEvent, empty: string | null) => {
    event.preventDefault();
    if (busy) return;
    if (empty) {
      setError(empty);
      shake();
      return;
    }
    setBusy(true);
    try {
      await run();
      onDone();
    } catch (failure) {
      setError(failure instanceof HubError && failure.status === 422 ? (failure.field(field) ?? failure.message) : errorText(failure));
      shake();
    } finally {
      setBusy(false);
    }
  };
  return { error, setError, busy, controls, submit };
}

export function NewSpaceForm({ onDone }: { onDone: () => void }) {
  const [name, setName] = useState("");
  const form = useSubmit(() => createSpace(name.trim()), "name", onDone);
  return (
    <form noValidate className="flex flex-col gap-4" onSubmit={(e) => void form.submit(e, name.trim() === "" ? "Give the space a name." : null)}>
      <Field label="Name" error={form.error} shake={form.controls}>
        <TextInput
          autoFocus
          value={name}
          maxLength={80}
          onChange={(e) => {
            setName(e.target.value);
            form.setError(null);
          }}
        />
      </Field>
      <Button type="submit" variant="primary" loading={form.busy} className="self-end">
        Create space
      </Button>
    </form>
  );
}

export function JoinSpaceForm({ onDone }: { onDone: () => void }) {
  const [code, setCode] = useState("");
  const form = useSubmit(() => joinSpace(code), "code", onDone);
  return (
    <form
      noValidate
      className="flex flex-col gap-4"
      onSubmit={(e) => void form.submit(e, code.length !== maxCodeLength ? "Invite codes are 20 characters." : null)}
    >
      <Field label="Invite code" error={form.error} shake={form.controls}>
        <TextInput
          autoFocus
          className="tnum"
          placeholder="XXXXX-XXXXX-XXXXX-XXXXX"
          value={code}
          maxLength={maxCodeLength + 6}
          onChange={(e) => {
            setCode(formatInviteCode(e.target.value));
            form.setError(null);
          }}
        />
      </Field>
      <Button type="submit" variant="primary" loading={form.busy} className="self-end">
        Join space
      </Button>
    </form>
  );
}

export type SpaceFormSet = {
  create: ComponentType<{ onDone: () => void }>;
  join: ComponentType<{ onDone: () => void }>;
  createTitle: string;
  createBody: string;
  joinTitle: string;
  joinBody: string;
};

let fuller: SpaceFormSet | null = null;

/** The team area's create and join flows, used by the space switcher in place of the small forms. */
export function registerSpaceForms(forms: SpaceFormSet | null): void {
  fuller = forms;
}

export const registeredSpaceForms = (): SpaceFormSet | null => fuller;
