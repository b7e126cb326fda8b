// Bodies the stand-in hub refuses: 60 bodies of 20 MB each (the size of a card's largest file) sent
// to the sign-in route, which takes a small JSON body only, 30 at a time: half of them forms holding a
// file, with their length announced, half JSON streamed without a length.
// The hub runs in its own process with a database file on disk, as `make run` keeps it. Each must be
// answered 413 without the hub keeping what it was sent. Aims: the hub's resident memory at most 32 MB
// above what it held idle at any sample taken every 20 ms, and back within 16 MB of idle a few seconds
// after the last answer.
// Run: npx tsx bench/hub/bodies.mts
import { request } from "node:http";
import { performance } from "node:perf_hooks";
import { Readable } from "node:stream";
import { verdict } from "../aims.mjs";
import { residentMb, startBenchHub } from "../shared/hub.mts";

const bodies = 60;
const atOnce = 30;
const bodyBytes = 20 * 1024 * 1024;
const aimPeakMb = 32;
const aimAfterMb = 16;

const boundary = "vantle-bench";

/** A 20 MB form holding one file, or JSON holding one long text, made as it is sent (the sender keeps none of it either). */
function bigBody(form: boolean): Readable {
  const head = form
    ? Buffer.from(`--${boundary}\r\ncontent-disposition: form-data; name="file"; filename="big.pdf"\r\ncontent-type: application/pdf\r\n\r\n`)
    : Buffer.from('{"email":"a@b.c","password":"');
  const tail = form ? Buffer.from(`\r\n--${boundary}--\r\n`) : Buffer.from('"}');
  const piece = Buffer.alloc(64 * 1024, 0x25);
  let sent = 0;
  return new Readable({
    read() {
      if (sent === 0) {
        sent = head.length;
        return void this.push(head);
      }
      const left = bodyBytes - tail.length - sent;
      if (left <= 0) {
        if (sent < bodyBytes) {
          sent = bodyBytes;
          return void this.push(tail);
        }
        return void this.push(null);
      }
      const part = piece.subarray(0, Math.min(piece.length, left));
      sent += part.length;
      this.push(part);
    },
  });
}

/** Sends one body (a form with its length, else streamed JSON); answers the hub's status, or "none" when the connection ended without one. */
function send(url: string, form: boolean): Promise<number | "none"> {
  return new Promise((resolve) => {
    let status: number | "none" = "none";
    const req = request(`${url}/api/auth/login`, {
      method: "POST",
      headers: form
        ? { "content-type": `multipart/form-data; boundary=${boundary}`, "content-length": String(bodyBytes) }
        : { "content-type": "application/json", "transfer-encoding": "chunked" },
    });
    req.on("response", (res) => {
      status = res.statusCode ?? 0;
      res.resume();
      res.on("end", () => resolve(status));
      res.on("error", () => resolve(status));
    });
    // The hub may close as soon as it has answered: the rest of the body then has nowhere to go.
    req.on("error", () => resolve(status));
    req.on("close", () => resolve(status));
    bigBody(form).pipe(req);
  });
}

async function main(): Promise<void> {
  const hub = await startBenchHub("bodies");
  const url = hub.url;
  try {
    // Idle: a few small calls answered, and time for what starting up left behind to go.
    for (let i = 0; i < 10; i++) {
      await fetch(`${url}/api/auth/registration`);
      await new Promise((r) => setTimeout(r, 100));
    }
    const idleMb = residentMb(hub.pid);

    let peakMb = idleMb;
    const sampler = setInterval(() => {
      peakMb = Math.max(peakMb, residentMb(hub.pid));
    }, 20);
    const started = performance.now();
    const statuses: (number | "none")[] = [];
    for (let sent = 0; sent < bodies; sent += atOnce) {
      const batch = Array.from({ length: Math.min(atOnce, bodies - sent) }, (_, i) => send(url, (sent + i) % 2 === 0));
      statuses.push(...(await Promise.all(batch)));
    }
    const took = performance.now() - started;
    // What the refused bodies left behind is given a few seconds to go, as an idle hub would.
    await new Promise((r) => setTimeout(r, 3000));
    await fetch(`${url}/api/auth/registration`);
    clearInterval(sampler);
    const afterMb = residentMb(hub.pid);

    const refused = statuses.filter((s) => s === 413).length;
    const grewMb = peakMb - idleMb;
    const keptMb = afterMb - idleMb;
    console.log(
      `hub bodies: ${bodies} bodies of ${bodyBytes / 1024 / 1024} MB to the sign-in route (forms with their length, JSON streamed), ${atOnce} at a time, in ${(took / 1000).toFixed(1)} s`,
    );
    console.log(
      `  answered 413: ${refused} of ${bodies}${refused === bodies ? "" : ` (others: ${statuses.filter((s) => s !== 413).join(", ")})`}; aim every one: ${verdict(refused === bodies)}`,
    );
    console.log(
      `  hub memory: idle ${idleMb.toFixed(0)} MB, peak ${peakMb.toFixed(0)} MB (+${grewMb.toFixed(0)} MB); aim within ${aimPeakMb} MB of idle: ${verdict(grewMb <= aimPeakMb)}`,
    );
    console.log(
      `  hub memory after: ${afterMb.toFixed(0)} MB (+${keptMb.toFixed(0)} MB); aim back within ${aimAfterMb} MB of idle: ${verdict(keptMb <= aimAfterMb)}`,
    );
  } finally {
    await hub.stop();
  }
}

void main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
