// "<n> new in your queue": the queues with new items, the largest count showing, a click opening it.
import { Button } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { queueLinks, type NewInQueue } from "./links.ts";
import { queueTexts as t } from "./texts.ts";

export function newInQueues(mineCount: number, shared: readonly NewInQueue[], openMine: () => void): { label: string; title: string; open: () => void } | null {
  const all: (NewInQueue & { mine: boolean })[] = [
    ...(mineCount > 0 ? [{ name: t.markName, count: mineCount, open: openMine, mine: true }] : []),
    ...shared.filter((q) => q.count > 0).map((q) => ({ ...q, mine: false })),
  ];
  if (all.length === 0) return null;
  const top = all.reduce((a, b) => (b.count > a.count ? b : a));
  const label = top.mine ? t.newInYours(top.count) : t.newIn(top.count, top.name);
  const rest = all.length - 1;
  const lines = all.map((q) => (q.mine ? t.newInYours(q.count) : t.newIn(q.count, q.name)));
  return { label: rest > 0 ? `${label} +${rest}` : label, title: `${lines.join(" · ")}. ${t.clickToOpen(top.name)}`, open: top.open };
}

export function NewInQueuesNote() {
  const mine = useUiStore((s) => s.myQueueNew.length);
  const note = newInQueues(mine, queueLinks().sharedNew(), () => useUiStore.getState().setQueueWindow("mine"));
  if (!note) return null;
  return (
    <Button size="sm" variant="ghost" title={note.title} onClick={note.open}>
      {note.label}
    </Button>
  );
}
