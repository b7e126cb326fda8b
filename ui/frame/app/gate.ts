// The loading gate's rule: which step shows, how full the bar is, and when the gate opens.

export const gateCapMs = 6000;
export const gateSteps = ["Opening your space", "Checking your timer", "Loading your boards", "Lining up your queue"] as const;
export const almostThere = "Almost there";

export type GateInput = { spaceDone: boolean; done: [boolean, boolean, boolean, boolean]; capped: boolean };

export function gateOpens({ spaceDone, done, capped }: GateInput): boolean {
  return spaceDone && (done.every(Boolean) || capped);
}

/** The filled share of the bar, from 6 %. */
export function gateShare(done: boolean[]): number {
  const share = done.filter(Boolean).length / done.length;
  return Math.max(0.06, share);
}

export function gateLabel(done: boolean[]): string {
  const first = done.findIndex((d) => !d);
  return `${first === -1 ? almostThere : gateSteps[first]}…`;
}
