// A team space's focus blocks: whether members work in blocks here, and the space's rhythm.
import { useState } from "react";
import { useMe } from "../../core/cache/hooks.ts";
import type { Workspace } from "../../core/hub/records.ts";
import { Button, Field, Segmented, Switch, TextInput, useShake } from "../../core/kit/index.ts";
import { saveSpaceRhythm, setSpaceBlocks } from "../../core/spaces/actions.ts";
import { showToast } from "../../core/toast/store.ts";
import { checkRhythm, rhythmLimits, type RhythmKey } from "../people/rules.ts";

const rhythmKeys = Object.keys(rhythmLimits) as RhythmKey[];

export function FocusSection({ workspace }: { workspace: Workspace }) {
  const rhythm = workspace.rhythm;
  const manages = workspace.role !== "member";
  const ownBlocks = useMe().data?.settings?.blocks;
  const [fields, setFields] = useState<Record<RhythmKey, string>>(
    () =>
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
            <Field
              key={k}
              label={rhythmLimits[k].label}
              hint={k === "long_break_every" ? "0 = no long breaks" : undefined}
              error={errors[k] ?? null}
              shake={errors[k] ? shake.controls : undefined}
            >
              <TextInput
                inputMode="numeric"
                placeholder="Each member’s own"
                value={fields[k]}
                onChange={(e) => setFields({ ...fields, [k]: e.target.value })}
              />
            </Field>
          ))}
          <Button variant="primary" className="col-span-2 justify-self-end" onClick={() => void save()}>
            Save
          </Button>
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
          <p className="text-[12px] text-fg-2">
            {rhythm?.locked ? "The lengths set here are used whatever a member has set for themselves." : "Members can still set their own lengths on a board."}
          </p>
        </div>
        <Switch
          label="Lock these for everyone on this space’s boards"
          checked={rhythm?.locked ?? false}
          disabled={!manages}
          onChange={(locked) => void saveSpaceRhythm(workspace, { locked })}
        />
      </div>
      <div className={`flex flex-col gap-2 ${manages ? "" : "opacity-60"}`}>
        <p className="text-[13px] text-fg">Blocks and breaks on this space’s boards</p>
        <Segmented
          layoutId="space-blocks"
          disabled={!manages}
          value={blocksValue}
          onChange={(v) => void setSpaceBlocks(workspace, v === "own" ? null : v === "on")}
          options={[
            { value: "own", label: "Each member’s own" },
            { value: "on", label: "On" },
            { value: "off", label: "Off" },
          ]}
        />
        <p className="text-[12px] text-fg-2">{blocksText}</p>
      </div>
    </div>
  );
}
