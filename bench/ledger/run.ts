// The Ledger's speed: the stand-in hub's day rollup over a year of 20,000 sessions (aim: p95 of 20
// calls under 100 ms), the tracked tree over three years of days (aim 3 ms) and the client groups of
// 2,000 unbilled sessions (aim 2 ms). Run: npx tsx bench/ledger/run.ts
import { performance } from "node:perf_hooks";
import { startHub } from "../../devhub/src/server.ts";
import { testSettings } from "../../devhub/src/core/settings.ts";
import type { Session } from "../../ui/core/hub/records.ts";
import { clientGroups } from "../../ui/ledger/model/ledger.ts";
import { buildTrackedTree, type DayFigures } from "../../ui/ledger/model/tracked.ts";
import { timingLine } from "../aims.mjs";

const DAY = 86_400_000;
const yearStart = Date.UTC(2025, 0, 1);

function time(runs: number, fn: () => void): number[] {
  for (let i = 0; i < 5; i++) fn();
  const out: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    fn();
    out.push(performance.now() - t);
  }
  return out;
}

async function rollups(): Promise<void> {
  const hub = await startHub(testSettings());
  try {
    const call = async (method: string, path: string, token: string | null, body?: unknown) => {
      const res = await fetch(hub.url + path, {
        method,
        headers: { "content-type": "application/json", accept: "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return res.json();
    };
    const { token } = await call("POST", "/api/auth/register", null, {
      name: "Bench",
      email: "bench@example.com",
      password: "bench-password",
      device_name: "bench",
    });
    const statuses = ["tracked", "tracked", "unbilled", "billed"];
    for (let chunk = 0; chunk < 10; chunk++) {
      const sessions = Array.from({ length: 2000 }, (_, i) => {
        const n = chunk * 2000 + i;
        const start = yearStart + Math.floor((n / 20_000) * 365 * DAY) + (n % 9) * 3_600_000;
        return {
          status: statuses[n % statuses.length],
          started_at: start,
          ended_at: start + 1_500_000,
          connection_id: 1,
          board_id: `b${n % 12}`,
          board_name: `Board ${n % 12}`,
          task_id: `t${n % 300}`,
          task_title: `Task ${n % 300}`,
        };
      });
      await call("POST", "/__test/sessions", token, { sessions });
    }
    const samples: number[] = [];
    for (let i = 0; i < 3; i++) await call("GET", "/api/me/time?grain=day&tz=Europe%2FLondon&status[]=tracked&by=board", token);
    for (let i = 0; i < 20; i++) {
      const t = performance.now();
      const answer = await call("GET", "/api/me/time?grain=day&tz=Europe%2FLondon&status[]=tracked&by=board", token);
      samples.push(performance.now() - t);
      if (i === 0 && answer.data.buckets.length < 300) throw new Error("the rollup did not see the seeded year");
    }
    timingLine("GET /me/time, a year of 20,000 sessions", samples, 100);
  } finally {
    await hub.close();
  }
}

function tree(): void {
  const days: DayFigures[] = [];
  for (let d = 0; d < 3 * 365; d++) {
    const date = new Date(Date.UTC(2023, 0, 1) + d * DAY).toISOString().slice(0, 10);
    days.push({ date, worked: 3600 + d, entries: 3, unbilled: d % 5 === 0 ? 1800 : 0, boards: ["1:a", `1:b${d % 4}`] });
  }
  days.reverse();
  timingLine(
    "buildTrackedTree, three years of days",
    time(100, () => buildTrackedTree(days, "en-GB")),
    3,
  );
}

function groups(): void {
  const sessions = Array.from({ length: 2000 }, (_, i) => ({
    id: i,
    started_at: yearStart + i * 60_000,
    amount: 30,
    currency: i % 3 === 0 ? "EUR" : "GBP",
    billing: i % 7 === 0 ? null : { connection_id: "9", client_id: i % 40, client_name: `Client ${i % 40}` },
  })) as unknown as Session[];
  timingLine(
    "clientGroups, 2,000 unbilled sessions",
    time(200, () => clientGroups(sessions, "en-GB")),
    2,
  );
}

tree();
groups();
void rollups().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
