// Fault injection for tests: a route can be made to fail, wait, stall or drop the connection.
export type Fault = {
  /** Exact method to match, or any. */
  method?: string;
  /** Path to match: exact, or a prefix when it ends in "*". */
  path: string;
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  /** Wait this long (real time) before answering or going on. */
  delayMs?: number;
  /** "head": never answer; "body": send the head and part of the body, then nothing more. */
  stall?: "head" | "body";
  /** Drop the connection without an answer. */
  refuse?: boolean;
  /** Run the route and keep what it changed, then drop the connection instead of answering. */
  dropAnswer?: boolean;
  /** How many requests it applies to; unlimited when absent. */
  times?: number;
};

export class FaultTable {
  private faults: Fault[] = [];

  add(fault: Fault): void {
    this.faults.push({ ...fault });
  }

  clear(): void {
    this.faults = [];
  }

  /** The first fault for this request, counting it used. */
  take(method: string, path: string): Fault | null {
    const index = this.faults.findIndex(
      (f) => (!f.method || f.method.toUpperCase() === method) && (f.path.endsWith("*") ? path.startsWith(f.path.slice(0, -1)) : f.path === path),
    );
    if (index < 0) return null;
    const fault = this.faults[index];
    if (fault.times !== undefined) {
      fault.times -= 1;
      if (fault.times <= 0) this.faults.splice(index, 1);
    }
    return fault;
  }
}
