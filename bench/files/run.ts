// Files served beside the rest of the hub: 60 downloads at once of a 19 MB PDF from the stand-in hub
// (its own process, a database file on disk, as `make run` keeps it) while `GET /api/me` is called one
// after another. The downloads run on a thread of their own, so reading them never delays the timed
// calls on this side. Aims: `/api/me` p95 under 100 ms through the downloads, and the hub's resident memory
// at most 100 MB above what it held idle (after the upload) at any sample taken every 20 ms.
// Run: npx tsx bench/files/run.ts
import { randomBytes } from "node:crypto";
import { performance } from "node:perf_hooks";
import { Worker } from "node:worker_threads";
import { percentile, verdict } from "../aims.mjs";
import { residentMb, startBenchHub } from "../shared/hub.mts";

const downloads = 60;
const fileBytes = 19 * 1024 * 1024;
const aimP95Ms = 100;
const aimMemoryMb = 100;

/** The downloading thread (plain script): every download read to its end, answering how many bytes each brought. */
const downloader = `
const { parentPort, workerData } = require("node:worker_threads");
Promise.all(Array.from({ length: workerData.downloads }, async () => {
  const res = await fetch(workerData.fileUrl);
  if (res.status !== 200) throw new Error("a download was answered " + res.status);
  let n = 0;
  for await (const chunk of res.body) n += chunk.byteLength;
  return n;
})).then((sizes) => parentPort.postMessage(sizes));
`;

async function main(): Promise<void> {
  const hub = await startBenchHub("files");
  const url = hub.url;
  try {
    const call = async (method: string, path: string, token: string | null, body?: unknown) => {
      const res = await fetch(url + path, {
        method,
        headers: { "content-type": "application/json", accept: "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`);
      return res.status === 204 ? null : res.json();
    };
    const seeded = await call("POST", "/__test/seed", null, { users: [{ email: "bench@example.com", password: "bench-password", name: "Bench" }] });
    const token = seeded.users[0].token as string;
    const connection = (await call("GET", "/api/connections", token)).data[0].id;
    const board = (await call("POST", `/api/connections/${connection}/boards`, token, { name: "Drawings" })).data;
    const task = (await call("POST", `/api/connections/${connection}/boards/${board.id}/tasks`, token, { title: "Plans" })).data;
    const form = new FormData();
    form.append("file", new Blob([randomBytes(fileBytes)], { type: "application/pdf" }), "plans.pdf");
    const uploaded = await fetch(`${url}/api/connections/${connection}/boards/${board.id}/tasks/${task.id}/attachments`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, accept: "application/json" },
      body: form,
    });
    if (uploaded.status !== 201) throw new Error(`the upload was answered ${uploaded.status}: ${await uploaded.text()}`);
    const fileUrl = (await uploaded.json()).data.url as string;

    // Idle: the upload's garbage given time to go, the hub answering nothing but a few small calls.
    const quiet: number[] = [];
    for (let i = 0; i < 20; i++) {
      const t = performance.now();
      await call("GET", "/api/me", token);
      quiet.push(performance.now() - t);
      await new Promise((r) => setTimeout(r, 100));
    }
    const idleMb = residentMb(hub.pid);

    let peakMb = idleMb;
    const sampler = setInterval(() => {
      peakMb = Math.max(peakMb, residentMb(hub.pid));
    }, 20);
    let running = true;
    const meTimes: number[] = [];
    const meLoop = (async () => {
      while (running) {
        const t = performance.now();
        await call("GET", "/api/me", token);
        meTimes.push(performance.now() - t);
      }
    })();
    const started = performance.now();
    const received = await new Promise<number[]>((resolve, reject) => {
      const worker = new Worker(downloader, { eval: true, workerData: { fileUrl, downloads } });
      worker.once("message", resolve);
      worker.once("error", reject);
    });
    const took = performance.now() - started;
    running = false;
    await meLoop;
    clearInterval(sampler);
    if (received.some((n) => n !== fileBytes)) throw new Error(`a download was cut short: ${received.filter((n) => n !== fileBytes).join(", ")} bytes`);

    const p95 = percentile(meTimes, 95);
    const grewMb = peakMb - idleMb;
    console.log(`files: ${downloads} downloads of ${fileBytes / 1024 / 1024} MB at once, all whole, in ${(took / 1000).toFixed(1)} s`);
    console.log(`  GET /api/me idle: median ${percentile(quiet, 50).toFixed(1)} ms`);
    console.log(
      `  GET /api/me during them: ${meTimes.length} calls, median ${percentile(meTimes, 50).toFixed(1)} ms, p95 ${p95.toFixed(1)} ms; aim p95 under ${aimP95Ms} ms: ${verdict(p95 < aimP95Ms)}`,
    );
    console.log(
      `  hub memory: idle ${idleMb.toFixed(0)} MB, peak ${peakMb.toFixed(0)} MB (+${grewMb.toFixed(0)} MB); aim within ${aimMemoryMb} MB of idle: ${verdict(grewMb <= aimMemoryMb)}`,
    );
  } finally {
    await hub.stop();
  }
}

void main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
