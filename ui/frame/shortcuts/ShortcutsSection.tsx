// Settings → Keyboard: every action's combination, recorded, cleared or reset here.
import { motion } from "framer-motion";
import { useEffect, useRef, useState } from "react";
import { inDesktopShell } from "../../core/bridge/index.ts";
import { Button, classNames, useShake } from "../../core/kit/index.ts";
import { SettingsBlock } from "../../core/settings/Section.tsx";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { formatCombo, isMac, modifierText, reservedComboNote, shortcutCombo, shortcutList, type ShortcutAction } from "../../core/shortcuts/model/combos.ts";
import { recordStep } from "../../core/shortcuts/model/recording.ts";
import { useShortcutRecordingStore } from "../../core/shortcuts/store.ts";
import { shortcutTexts as T } from "../../core/shortcuts/texts.ts";

export function ShortcutsSection({ inShell = inDesktopShell }: { inShell?: boolean }) {
  const mac = isMac();
  const overrides = useUiStore((s) => s.shortcuts);
  const resetShortcuts = useUiStore((s) => s.resetShortcuts);
  const [recordingId, setRecordingId] = useState<string | null>(null);
  const setRecording = useShortcutRecordingStore((s) => s.setRecording);
  useEffect(() => setRecording(recordingId !== null), [recordingId, setRecording]);
  useEffect(() => () => setRecording(false), [setRecording]);
  const anyOverride = Object.keys(overrides).length > 0;
  return (
    <SettingsBlock
      title={T.sectionTitle}
      right={
        anyOverride ? (
          <button type="button" className="text-[12px] text-fg-2 underline-offset-2 hover:text-fg hover:underline" onClick={resetShortcuts}>
            {T.resetAll}
          </button>
        ) : undefined
      }
    >
      <div className="flex flex-col divide-y divide-line">
        {shortcutList(mac).map((action) => (
          <ShortcutRow
            key={action.id}
            action={action}
            mac={mac}
            inShell={inShell}
            recording={recordingId === action.id}
            onRecording={(on) => setRecordingId((current) => (on ? action.id : current === action.id ? null : current))}
          />
        ))}
      </div>
    </SettingsBlock>
  );
}

type RowProps = {
  action: ShortcutAction;
  mac: boolean;
  inShell: boolean;
  recording: boolean;
  onRecording: (on: boolean) => void;
};

export function ShortcutRow({ action, mac, inShell, recording, onRecording }: RowProps) {
  const overrides = useUiStore((s) => s.shortcuts);
  const setShortcut = useUiStore((s) => s.setShortcut);
  const status = useShortcutRecordingStore((s) => s.status);
  const combo = shortcutCombo(overrides, action.id, mac);
  const [held, setHeld] = useState("");
  const [error, setError] = useState<string | null>(null);
  const { controls, shake } = useShake();
  const buttons = useRef<HTMLDivElement>(null);
  const global = action.scope === "global";
  const disabled = global && !inShell;
  const overridden = typeof overrides[action.id] === "string";
  const toggleRef = useRef(onRecording);
  toggleRef.current = onRecording;

  useEffect(() => {
    if (!recording) return;
    setHeld("");
    const stop = () => toggleRef.current(false);
    const onKeyDown = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      const step = recordStep(action.id, e, useUiStore.getState().shortcuts, mac);
      if (step.kind === "cancel") stop();
      else if (step.kind === "clear") {
        setShortcut(action.id, "");
        setError(null);
        stop();
      } else if (step.kind === "modifiers") setHeld(step.text);
      else if (step.kind === "refused") {
        setHeld("");
        setError(step.error);
        shake();
      } else {
        setShortcut(action.id, step.combo);
        setError(null);
        stop();
      }
    };
    const onKeyUp = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      setHeld(modifierText(e, mac));
    };
    const onPointer = (e: PointerEvent | MouseEvent) => {
      if (buttons.current && e.target instanceof Node && buttons.current.contains(e.target)) return;
      stop();
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    window.addEventListener("mousedown", onPointer, true);
    window.addEventListener("blur", stop);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
      window.removeEventListener("mousedown", onPointer, true);
      window.removeEventListener("blur", stop);
    };
  }, [recording, action.id, mac, setShortcut, shake]);

  useEffect(() => {
    if (!recording) setError(null);
  }, [recording]);

  let line: { text: string; tone: "plain" | "danger" | "amber" } | null = null;
  const reserved = reservedComboNote(combo, mac);
  if (global && !inShell) line = { text: T.onlyDesktop, tone: "plain" };
  else if (recording && error) line = { text: error, tone: "danger" };
  else if (recording) line = { text: T.recordingHint, tone: "plain" };
  else if (global && combo !== "" && status === "failed") line = { text: T.failed, tone: "danger" };
  else if (global && combo !== "" && status === "active") line = { text: T.active, tone: "plain" };
  else if (reserved) line = { text: reserved, tone: "amber" };

  return (
    <div className="flex items-center gap-4 py-2.5" data-shortcut={action.id}>
      <div className="min-w-0 flex-1">
        <div className="text-[13px] text-fg">{action.label}</div>
        {line && (
          <div
            className={classNames("mt-0.5 text-[12px]", line.tone === "danger" ? "text-danger" : line.tone === "amber" ? "text-amber" : "text-fg-3")}
            role={line.tone === "danger" ? "alert" : undefined}
          >
            {line.text}
          </div>
        )}
      </div>
      <motion.kbd
        animate={controls}
        aria-label={`${action.label}: ${recording ? T.recordingHint : formatCombo(combo, mac)}`}
        className={classNames(
          "min-w-[76px] rounded-md px-2.5 py-1 text-center font-mono text-[12.5px]",
          recording ? "bg-raised text-fg ring-1 ring-focus" : "bg-raised text-fg-2",
        )}
      >
        {recording ? held || "…" : formatCombo(combo, mac)}
      </motion.kbd>
      <div ref={buttons} className="flex items-center gap-1.5">
        <Button size="sm" disabled={disabled} onClick={() => onRecording(!recording)}>
          {recording ? T.cancel : T.change}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={disabled || !overridden}
          aria-label={`${T.reset} ${action.label}`}
          onClick={() => setShortcut(action.id, null)}
        >
          {T.reset}
        </Button>
      </div>
    </div>
  );
}
