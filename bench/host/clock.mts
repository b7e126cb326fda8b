// When a process was started, in ms since 1970, for figures "from exec"; and which processes a program
// started.
//
// The kernel keeps each process's start in clock ticks (10 ms) on the boot-time clock. The boot instant
// that /proc/stat's "btime" gives is cut to the whole second and drifts from the wall clock as the
// clock is adjusted (seen 0.8 s off on a machine up six hours), which would add the same unknown
// amount to every "from exec" figure and skew any ratio of two of them. So the boot instant is read
// instead where /proc/uptime (boot-time clock, 10 ms steps) steps: there the wall clock less the
// uptime is the boot instant to about a millisecond.
import { readFileSync, readdirSync } from "node:fs";
import { spawnSync } from "node:child_process";

const ticksPerSecond = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout.trim()) || 100;
const uptimeMs = () => Number(readFileSync("/proc/uptime", "latin1").split(" ")[0]) * 1000;

function readBootEpochMs(): number {
  const first = uptimeMs();
  const until = Date.now() + 100;
  while (Date.now() < until) {
    const wall = Date.now();
    const up = uptimeMs();
    if (up !== first) return wall - up;
  }
  return Date.now() - uptimeMs();
}

export const bootEpochMs = readBootEpochMs();

export function statFields(pid: number): string[] {
  const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

/** When the kernel started `pid`, in ms since boot (to its clock tick). */
export function startBootMs(pid: number): number {
  return (Number(statFields(pid)[19]) / ticksPerSecond) * 1000;
}

/** When the kernel started `pid`, in ms since 1970. */
export function startEpochMs(pid: number): number {
  return bootEpochMs + startBootMs(pid);
}

/** The direct children of `pid` with their program names. */
export function childrenOf(pid: number): { pid: number; name: string }[] {
  const out: { pid: number; name: string }[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (Number(statFields(Number(entry))[1]) !== pid) continue;
      out.push({ pid: Number(entry), name: readFileSync(`/proc/${entry}/comm`, "latin1").trim() });
    } catch {
      /* the process ended while it was read */
    }
  }
  return out;
}

/** `root` and every process under it, children before grandchildren. */
export function treeOf(root: number): number[] {
  const kids = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const ppid = Number(statFields(Number(entry))[1]);
      kids.set(ppid, [...(kids.get(ppid) ?? []), Number(entry)]);
    } catch {
      // the process ended while it was read
    }
  }
  const out: number[] = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop()!;
    out.push(pid);
    stack.push(...(kids.get(pid) ?? []));
  }
  return out;
}
