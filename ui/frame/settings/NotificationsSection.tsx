// Notifications: which kinds buzz the phones, quiet hours, a test, and the recent ones.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { parseTaskPath } from "../../sessions/model/rules.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Notification, NotificationPrefs } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, Segmented, Surface, Switch, classNames } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { integrationTexts as T, notificationKinds, quietChoice, quietOptions, testToast } from "./integrationTexts.ts";
import { agoText } from "../../core/settings/model/timeTexts.ts";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { SettingRow, SettingsBlock } from "../../core/settings/Section.tsx";
import { useTicker } from "../../core/settings/useTicker.ts";

function NotificationRow({ notice, now }: { notice: Notification; now: number }) {
  const task = parseTaskPath(notice.path);
  const body = (
    <>
      <div className="flex items-baseline gap-2">
        <span className={classNames("min-w-0 flex-1 truncate text-[13px]", notice.read_at ? "text-fg-2" : "font-semibold text-fg")}>{notice.title}</span>
        <span className="shrink-0 text-[11.5px] text-fg-3">{agoText(notice.created_at, now)}</span>
      </div>
      {notice.body && <div className="mt-0.5 text-[12px] text-fg-3">{notice.body}</div>}
    </>
  );
  return (
    <li className="border-t border-line first:border-t-0">
      {task ? (
        <button
          type="button"
          className="w-full px-3 py-2 text-left hover:bg-raised"
          onClick={() => useUiStore.getState().showTask({ ...task, title: notice.title })}
        >
          {body}
        </button>
      ) : (
        <div className="px-3 py-2">{body}</div>
      )}
    </li>
  );
}

export function NotificationsSection() {
  const qc = useQueryClient();
  const now = useTicker(30_000);
  const prefs = useQuery({ queryKey: queryKeys.notificationPrefs, queryFn: () => getHub().notificationPrefs() });
  const inbox = useQuery({ queryKey: queryKeys.notificationInbox, queryFn: () => getHub().notifications() });
  const [sending, setSending] = useState(false);

  const update = async (body: Parameters<ReturnType<typeof getHub>["updateNotificationPrefs"]>[0]) => {
    try {
      qc.setQueryData<NotificationPrefs>(queryKeys.notificationPrefs, await getHub().updateNotificationPrefs(body));
    } catch (error) {
      showToast("error", errorText(error));
    }
  };
  const test = async () => {
    setSending(true);
    try {
      const answer = await getHub().testNotification();
      showToast("info", testToast(answer.devices));
      void qc.invalidateQueries({ queryKey: queryKeys.notificationInbox });
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setSending(false);
    }
  };
  const markAll = async () => {
    try {
      await getHub().readNotifications();
    } catch (error) {
      showToast("error", errorText(error));
    }
    void qc.invalidateQueries({ queryKey: queryKeys.notificationInbox });
  };

  const kinds = prefs.data ? (Object.keys(prefs.data.kinds) as string[]) : [];
  return (
    <div className="flex flex-col gap-8">
      <SettingsBlock title={T.notifications}>
        <p className="text-[12px] text-fg-3">{T.notificationsBody}</p>
        {prefs.isError && <p className="text-[12px] text-danger">{errorText(prefs.error)}</p>}
        {kinds.map((kind) => {
          const known = notificationKinds[kind];
          const title = known?.title ?? kind;
          return (
            <SettingRow key={kind} title={title} hint={known?.hint}>
              <Switch
                label={title}
                checked={(prefs.data!.kinds as Record<string, boolean>)[kind] === true}
                onChange={(on) => void update({ kinds: { [kind]: on } })}
              />
            </SettingRow>
          );
        })}
      </SettingsBlock>
      <SettingsBlock title={T.startTimes}>
        <SettingRow title={T.startPrompts} hint={T.startPromptsHint}>
          <settingsPieces.Slot name="startPromptsSwitch" label={T.startPrompts} />
        </SettingRow>
      </SettingsBlock>
      <SettingsBlock title={T.quietHours}>
        <Segmented
          layoutId="settings-quiet"
          value={quietChoice(prefs.data?.quiet)}
          disabled={!prefs.data}
          onChange={(value) => void update({ quiet: quietOptions(prefs.data?.quiet).find((c) => c.value === value)!.quiet })}
          options={quietOptions(prefs.data?.quiet).map((c) => ({ value: c.value, label: c.label }))}
        />
        <p className="text-[12px] text-fg-3">{T.quietNote}</p>
        <Button className="self-start" loading={sending} onClick={() => void test()}>
          {T.sendTest}
        </Button>
      </SettingsBlock>
      <SettingsBlock
        title={T.recent}
        right={
          (inbox.data?.unread ?? 0) > 0 ? (
            <Button size="sm" variant="ghost" onClick={() => void markAll()}>
              {T.markAllRead}
            </Button>
          ) : undefined
        }
      >
        {inbox.isPending ? (
          <div className="flex flex-col gap-2" aria-busy aria-label={T.loadingNotifications}>
            {[0, 1, 2].map((i) => (
              <div key={i} className="h-10 animate-pulse rounded-[10px] bg-raised" />
            ))}
          </div>
        ) : inbox.isError ? (
          <div className="flex items-center gap-3 text-[13px] text-fg-2">
            {T.couldntLoad}
            <Button size="sm" onClick={() => void inbox.refetch()}>
              {T.tryAgain}
            </Button>
          </div>
        ) : inbox.data.data.length === 0 ? (
          <p className="text-[12px] text-fg-3">{T.nothingYet}</p>
        ) : (
          <Surface>
            <ul>
              {inbox.data.data.slice(0, 20).map((n) => (
                <NotificationRow key={n.id} notice={n} now={now} />
              ))}
            </ul>
          </Surface>
        )}
      </SettingsBlock>
    </div>
  );
}
