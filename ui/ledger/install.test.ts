import { resetTimerLinks } from "../sessions/links.ts";
import { localReceipt } from "../sessions/receipt.ts";
import type { Session } from "../core/hub/records.ts";
import { installBilling } from "./install.ts";

const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const running = {
  id: 4, connection_id: "1", board_id: "b1", board_name: "B", task_id: "t", task_title: "T", description: null, mode: "open",
  work_minutes: 25, rhythm: null, run_id: null, events: [{ type: "start", at: T0, block: 1, carried_ms: 0 }], status: "running",
  private: false, started_at: T0, ended_at: null, hourly_rate: 100, billing: null,
} as Session;

afterEach(() => resetTimerLinks());

describe("installBilling", () => {
  it("gives the timer's receipt right after a stop its amount by the same rule the hub stores", () => {
    const events = [...running.events, { type: "stop", at: T0 + 7 * 60_000 }];
    expect(localReceipt(running, events, T0 + 7 * 60_000).amount).toBeNull();
    installBilling();
    // Seven minutes, rounded up to the default 15, at 100 an hour.
    expect(localReceipt(running, events, T0 + 7 * 60_000)).toMatchObject({ focus_seconds: 420, billable_minutes: 15, amount: 25 });
  });
});
