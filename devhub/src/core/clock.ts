// The hub's clock: the system time unless a test has set it.
export class Clock {
  private fixed: number | null = null;

  now(): number {
    return this.fixed ?? Date.now();
  }

  iso(): string {
    return new Date(this.now()).toISOString();
  }

  set(ms: number | null): void {
    this.fixed = ms;
  }

  advance(ms: number): void {
    this.fixed = this.now() + ms;
  }
}
