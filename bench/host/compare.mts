// The host side by side with Debian's chromium running the same built page in `--app` windows, from one
// run: each sample on a virtual display and session bus of its own (bench/host/sample.mts under
// tests/with-display.sh), the two sides alternated round by round, one stand-in hub for all, medians
// printed with each ratio (host ÷ chromium; below 1 the host is the better). Prints; asserts nothing.
//
//   tsx bench/host/compare.mts [rounds] [cpu seconds]      (defaults 3 and 60; make bench uses these)
//   BENCH_QUICK=1: one round and 10 s of CPU, for a look in a few minutes. BENCH_ONLY=host|chromium.
//   VANTLE_APP=build/app/vantle-desktop must name the built host; BENCH_DIST names the page Chromium opens
//   (default ui/dist), so an older build of both can be measured against a newer one.
import { spawn } from "node:child_process";
import { join } from "node:path";
import { repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";

type Figures = { loadMs: number | null; paintMs: number | null; rssMb: number; pssMb: number; anonMb: number; cpuShown: number | null; cpuHidden: number | null };
type Side = "host" | "chromium";

const quick = process.env.BENCH_QUICK === "1";
const rounds = Number(process.argv[2] ?? (quick ? 1 : 3));
const cpuSeconds = Number(process.argv[3] ?? (quick ? 10 : 60));

function median(xs: number[]): number | null {
  if (xs.length === 0) return null;
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function sample(side: Side, config: object): Promise<Figures | null> {
  return new Promise((resolve) => {
    const child = spawn("bash", [join(repo, "tests/with-display.sh"), join(repo, "node_modules/.bin/tsx"), join(repo, "bench/host/sample.mts"), side, JSON.stringify(config)], {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, VANTLE_TIME_LIMIT: String(120 + 3 * cpuSeconds) },
    });
    let out = "";
    let err = "";
    child.stdout.on("data", (b) => (out += b));
    child.stderr.on("data", (b) => (err += b));
    child.on("exit", () => {
      for (const note of out.match(/^NOTE .*$/gm) ?? []) console.log(`  ${side}: ${note.slice(5)}`);
      const line = /^SAMPLE (.*)$/m.exec(out);
      if (!line) {
        console.log(`  ${side}: the sample failed:\n${(out + err).split("\n").slice(-15).join("\n")}`);
        resolve(null);
        return;
      }
      resolve(JSON.parse(line[1]) as Figures);
    });
  });
}

const hub = await startHub();
const page = await serveFolder(process.env.BENCH_DIST ?? join(repo, "ui/dist"));
try {
  const email = "bench@example.com";
  const password = "side-by-side";
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ email, password, name: "Bench" }] }),
  }).then((r) => r.json() as Promise<{ users: { token: string }[] }>);
  const token = seeded.users[0].token;
  const api = (method: string, path: string, body?: unknown) =>
    fetch(`${hub.url}/api${path}`, {
      method,
      headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then((r) => r.json() as Promise<{ data: any }>);
  // A running pomodoro both sides show while their CPU is read.
  const connection = (await api("GET", "/connections")).data.find((c: { provider: string }) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).data;
  const task = (await api("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report" })).data;
  await api("POST", "/sessions", {
    connection_id: connection.id,
    board_id: board.id,
    board_name: board.name,
    task_id: task.id,
    task_title: task.title,
    mode: "pomodoro",
    at: Date.now(),
  });

  const config = { hubUrl: hub.url, pageUrl: page.url, email, password, cpuSeconds };
  const got: Record<Side, Figures[]> = { host: [], chromium: [] };
  for (let round = 0; round < rounds; round++) {
    const order: Side[] = round % 2 === 0 ? ["host", "chromium"] : ["chromium", "host"];
    for (const side of order.filter((s) => !process.env.BENCH_ONLY || s === process.env.BENCH_ONLY)) {
      const figures = await sample(side, config);
      if (figures) got[side].push(figures);
    }
  }

  const rows: [string, keyof Figures, string][] = [
    ["exec → load event", "loadMs", "ms"],
    ["exec → first contentful paint", "paintMs", "ms"],
    ["PSS sum, three windows", "pssMb", "MB"],
    ["RSS sum, three windows", "rssMb", "MB"],
    ["anonymous memory sum, three windows", "anonMb", "MB"],
    [`CPU over ${cpuSeconds} s, running timer shown`, "cpuShown", "% of a core"],
    [`CPU over ${cpuSeconds} s, running timer hidden`, "cpuHidden", "% of a core"],
  ];
  console.log(`side by side with chromium --app (${got.host.length} host and ${got.chromium.length} chromium samples, medians):`);
  for (const [label, key, unit] of rows) {
    const of = (side: Side) => median(got[side].map((f) => f[key]).filter((v): v is number => typeof v === "number"));
    const h = of("host");
    const c = of("chromium");
    const show = (v: number | null) => (v === null ? "n/a" : `${Number.isInteger(v) ? v : v.toFixed(1)} ${unit}`);
    const ratio = h !== null && c !== null && c > 0 ? (h / c).toFixed(2) : "n/a";
    console.log(`  ${label}: host ${show(h)}, chromium ${show(c)}, ratio ${ratio}`);
  }
} finally {
  await page.close();
  await hub.close();
}
