// The Stats screen's speed: the stand-in hub's year of figures over 50,000 sessions on 40 boards
// (aim: p95 of 20 calls under 250 ms, in London and in a zone off the whole hour; the first read after
// the hub starts printed too), its week (aim 40 ms), the report over all time (aim 400 ms), and
// the page's heat map of a year with its hotspots (aim 2 ms). Run: npx tsx bench/stats/run.ts
import { performance } from "node:perf_hooks";
import { startHub } from "../../devhub/src/server.ts";
import { testSettings } from "../../devhub/src/core/settings.ts";
import { heatCells, hotspotCells } from "../../ui/stats/model/stats.ts";
import { timingLine } from "../aims.mjs";
import { seedSessions } from "./seed.mjs";

const DAY = 86_400_000;
const yearStart = Date.UTC(2025, 0, 1);

async function hubReads(): Promise<void> {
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
    await seedSessions(hub.url, token, yearStart, yearStart + 365 * DAY);
    // Timed from the request to the parsed answer, as the page waits for it; the seeding above is not.
    const measure = async (name: string, path: string, aim: number, check: (answer: { data: unknown }) => boolean) => {
      for (let i = 0; i < 3; i++) await call("GET", path, token);
      const samples: number[] = [];
      for (let i = 0; i < 20; i++) {
        const t = performance.now();
        const answer = await call("GET", path, token);
        samples.push(performance.now() - t);
        if (i === 0 && !check(answer)) throw new Error(`${name}: the answer did not see the seeded year`);
      }
      timingLine(name, samples, aim);
    };
    // The first read after the hub starts: statements compiled and the zone's offsets worked out.
    const cold = performance.now();
    const first = (await call("GET", "/api/me/stats?from=2025-01-01&to=2025-12-31&tz=America%2FNew_York", token)) as { data: { totals: { entries: number } } };
    if (!(first.data.totals.entries > 49_000)) throw new Error("the first read did not see the seeded year");
    console.log(`${"GET /me/stats, a year, first read".padEnd(44)} ${(performance.now() - cold).toFixed(2).padStart(7)} ms`);
    await measure(
      "GET /me/stats, a year of 50,000 sessions",
      "/api/me/stats?from=2025-01-01&to=2025-12-31&tz=Europe%2FLondon",
      250,
      (a) => (a.data as { totals: { entries: number } }).totals.entries > 49_000,
    );
    // A zone off the whole hour: hotspots and days cut at quarter hours.
    await measure(
      "GET /me/stats, the same year in Kolkata",
      "/api/me/stats?from=2025-01-01&to=2025-12-31&tz=Asia%2FKolkata",
      250,
      (a) => (a.data as { totals: { entries: number } }).totals.entries > 49_000,
    );
    await measure(
      "GET /me/week, a week of that year",
      "/api/me/week?start=2025-06-11&tz=Europe%2FLondon",
      40,
      (a) => (a.data as { totals: { entries: number } }).totals.entries > 0,
    );
    await measure(
      "GET /me/report, all time",
      "/api/me/report?range=all&tz=Europe%2FLondon",
      400,
      (a) => (a.data as { totals: { entries: number } }).totals.entries > 49_000,
    );
  } finally {
    await hub.close();
  }
}

function geometry(): void {
  const days: Record<string, { worked_seconds: number; billed_seconds: number; interrupted_seconds: number }> = {};
  for (let d = 0; d < 365; d++)
    days[new Date(yearStart + d * DAY).toISOString().slice(0, 10)] = {
      worked_seconds: 3600 + d * 17,
      billed_seconds: 600,
      interrupted_seconds: d % 3 ? 0 : 300,
    };
  const hotspots = Array.from({ length: 7 }, (_, r) =>
    Array.from({ length: 24 }, (_, h) => ({ focus_seconds: (r * 24 + h) * 60, interrupted_seconds: h * 10 })),
  );
  const run = () => {
    heatCells("2025-01-01", "2025-12-31", days, "2025-06-11");
    hotspotCells(hotspots, "focus", "tracked");
  };
  for (let i = 0; i < 20; i++) run();
  const samples: number[] = [];
  for (let i = 0; i < 200; i++) {
    const t = performance.now();
    run();
    samples.push(performance.now() - t);
  }
  timingLine("heat map and hotspots of a year", samples, 2);
}

geometry();
void hubReads().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
