// Waiting for a browser sign-in: up to 45 asks, 2 s apart; a failed ask counts as no news.
export const signInAsks = 45;
export const signInIntervalMs = 2000;

export type SignInOutcome = { state: "done" } | { state: "failed"; message: string | null } | { state: "timeout" } | { state: "cancelled" };

export type SignInAnswer = { state: string; message?: string | null };

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function waitForSignIn(
  ask: () => Promise<SignInAnswer>,
  cancelled: () => boolean,
  sleep: (ms: number) => Promise<void> = pause,
): Promise<SignInOutcome> {
  for (let i = 0; i < signInAsks; i++) {
    await sleep(signInIntervalMs);
    if (cancelled()) return { state: "cancelled" };
    let answer: SignInAnswer;
    try {
      answer = await ask();
    } catch {
      continue;
    }
    if (cancelled()) return { state: "cancelled" };
    if (answer?.state === "done") return { state: "done" };
    if (answer?.state === "failed") return { state: "failed", message: answer.message ?? null };
  }
  return { state: "timeout" };
}

/** Opens a hub-given link only when it is an http(s) address. */
export function safeLink(url: unknown): string | null {
  if (typeof url !== "string") return null;
  try {
    const parsed = new URL(url);
    return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.href : null;
  } catch {
    return null;
  }
}
