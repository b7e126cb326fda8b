// Jobs' speed on the stand-in hub: one job of 50 steps with 5,000 sessions on it (aim: p95 of 20
// reads of GET B/job under 30 ms), and the boards list with 100 job boards (aim 50 ms).
// Run: npx tsx bench/jobs/run.ts
import { performance } from "node:perf_hooks";
import { startHub } from "../../devhub/src/server.ts";
import { testSettings } from "../../devhub/src/core/settings.ts";
import { timingLine } from "../aims.mjs";

async function main(): Promise<void> {
  const hub = await startHub(testSettings());
  try {
    const call = async (method: string, path: string, token: string | null, body?: unknown) => {
      const res = await fetch(hub.url + path, {
        method,
        headers: { "content-type": "application/json", accept: "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`);
      return res.json();
    };
    const { token } = await call("POST", "/api/auth/register", null, {
      name: "Bench",
      email: "bench@example.com",
      password: "bench-password",
      device_name: "bench",
    });
    const native = (await call("GET", "/api/connections", token)).data.find((c: { provider: string }) => c.provider === "native").id;

    // One job of 50 steps, 100 sessions on each.
    const steps = Array.from({ length: 50 }, (_, i) => ({ title: `Step ${i + 1}`, allotted_minutes: 30 }));
    const preset = (await call("POST", "/api/presets", token, { name: "Big job", steps, workspace_id: null })).data;
    const made = (await call("POST", `/api/presets/${preset.id}/jobs`, token, { name: "Big job", quote: 5000, workspace_id: null })).data;
    const board = made.board;
    const taskIds: string[] = made.job.steps.map((s: { task_id: string }) => s.task_id);
    const start = Date.UTC(2026, 0, 5, 8);
    for (let chunk = 0; chunk < 5; chunk++) {
      const sessions = Array.from({ length: 1000 }, (_, i) => {
        const n = chunk * 1000 + i;
        const at = start + n * 1_800_000;
        return {
          status: "tracked",
          started_at: at,
          ended_at: at + 1_500_000,
          connection_id: board.connection_id,
          board_id: board.id,
          board_name: board.name,
          task_id: taskIds[n % taskIds.length],
          task_title: "Step",
        };
      });
      await call("POST", "/__test/sessions", token, { sessions });
    }
    const B = `/api/connections/${board.connection_id}/boards/${board.id}/job`;
    for (let i = 0; i < 3; i++) await call("GET", B, token);
    const jobSamples: number[] = [];
    for (let i = 0; i < 20; i++) {
      const t = performance.now();
      const answer = await call("GET", B, token);
      jobSamples.push(performance.now() - t);
      if (i === 0 && answer.data.totals.actual_seconds < 5000 * 1000) throw new Error("the job did not see its sessions");
    }
    timingLine("GET B/job, 50 steps and 5,000 sessions", jobSamples, 30);

    // 99 more job boards: the boards list carries each one's job summary.
    for (let i = 0; i < 99; i++) {
      const b = (await call("POST", `/api/connections/${native}/boards`, token, { name: `Job ${i}` })).data;
      await call("POST", `/api/connections/${native}/boards/${b.id}/job`, token, { quote: 100 + i });
    }
    for (let i = 0; i < 3; i++) await call("GET", "/api/boards", token);
    const listSamples: number[] = [];
    for (let i = 0; i < 20; i++) {
      const t = performance.now();
      const answer = await call("GET", "/api/boards", token);
      listSamples.push(performance.now() - t);
      if (i === 0 && answer.data.filter((b: { job: unknown }) => b.job).length !== 100) throw new Error("the list did not carry 100 jobs");
    }
    timingLine("GET /boards, 100 job boards", listSamples, 50);
  } finally {
    await hub.close();
  }
}

void main();
