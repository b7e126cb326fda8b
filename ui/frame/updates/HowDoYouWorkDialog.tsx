// The one-time question of a new account: plain time tracking or focus blocks. Any way of closing it
// saves the choice shown; a failed save keeps it open.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useMe } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { User, UserSettings } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, Dialog, classNames } from "../../core/kit/index.ts";
import { accountKey } from "../../core/stores/account.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { useFirstRun } from "./store.ts";
import { firstRunTexts as t } from "./texts.ts";

export type WorkChoice = "track" | "blocks";

/** The settings a choice saves. */
export function workChoicePatch(choice: WorkChoice): Partial<UserSettings> {
  return choice === "blocks" ? { blocks: true } : { blocks: false, default_mode: "open" };
}

const choices: Array<{ id: WorkChoice; title: string; body: string }> = [
  { id: "track", title: t.trackTitle, body: t.trackBody },
  { id: "blocks", title: t.blocksTitle, body: t.blocksBody },
];

export function HowDoYouWorkDialog() {
  const me = useMe();
  const qc = useQueryClient();
  const mountedAt = useRef(Date.now());
  const signedIn = useAuthStore((s) => s.token !== null);
  // The e-mail's code is typed first: the question waits for the layout instead of covering it.
  const verifying = useAuthStore((s) => s.mustVerify);
  const account = useAuthStore((s) => accountKey(s));
  // Answered for the account signed in then: another account signing in here is asked on its own.
  const [answeredBy, setAnsweredBy] = useState<string | null>(null);
  const answered = answeredBy !== null && answeredBy === (account ?? "");
  const [choice, setChoice] = useState<WorkChoice>("track");
  const [saving, setSaving] = useState(false);
  // Only the hub's answer since this mount counts, and only an explicit null asks: a hub that sends
  // no `blocks` at all never keeps the question coming back.
  const open = !answered && !verifying && me.isSuccess && me.dataUpdatedAt >= mountedAt.current && me.data?.settings?.blocks === null;

  // Known before anything paints, so "What’s new" never shows for a moment under the question.
  const known = me.isSuccess && me.dataUpdatedAt >= mountedAt.current;
  // Signed out there is nobody to ask, so nothing waits on the answer.
  const state = open ? "asking" : (known && !verifying) || answered || !signedIn ? "settled" : "unknown";
  useLayoutEffect(() => {
    useFirstRun.setState({ state });
  }, [state]);
  useEffect(() => () => useFirstRun.setState({ state: "settled" }), []);

  const save = async () => {
    if (saving) return;
    setSaving(true);
    try {
      const settings = await getHub().updateSettings(workChoicePatch(choice));
      qc.setQueryData<User>(queryKeys.me, (user) => (user ? { ...user, settings } : user));
      setAnsweredBy(account ?? "");
    } catch (failure) {
      showToast("error", errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onClose={() => void save()} title={t.title} description={t.description} width={460}>
      <div role="radiogroup" aria-label={t.title} className="flex flex-col gap-2">
        {choices.map((c) => (
          <button
            key={c.id}
            type="button"
            role="radio"
            aria-checked={choice === c.id}
            onClick={() => setChoice(c.id)}
            className={classNames(
              "rounded-xl border px-4 py-3 text-left transition-colors",
              choice === c.id ? "border-focus bg-[color-mix(in_srgb,var(--vt-focus)_8%,transparent)]" : "border-line hover:bg-raised",
            )}
          >
            <div className="text-[13.5px] font-medium text-fg">{c.title}</div>
            <div className="mt-0.5 text-[12.5px] text-fg-2">{c.body}</div>
          </button>
        ))}
      </div>
      <div className="mt-4 flex justify-end">
        <Button variant="primary" loading={saving} onClick={() => void save()}>
          {t.continue}
        </Button>
      </div>
    </Dialog>
  );
}
