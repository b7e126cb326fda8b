// The chimes: the host plays the bundle's sound; without it (or when it fails) the page makes one.
import { hostInvoke, inDesktopShell } from "../../core/bridge/index.ts";

export type ChimeKind = "bell" | "break";

/** One tone of a chime: frequency (Hz), start after the chime's start (s), length (s), level. */
interface Tone {
  f: number;
  after: number;
  length: number;
  level: number;
}

export const chimeTones: Record<ChimeKind, Tone[]> = {
  bell: [
    { f: 880, after: 0, length: 1.6, level: 0.18 },
    { f: 1318.5, after: 0.18, length: 2, level: 0.14 },
  ],
  break: [
    { f: 659.25, after: 0, length: 1.4, level: 0.15 },
    { f: 523.25, after: 0.2, length: 1.8, level: 0.12 },
  ],
};

type AudioContextClass = new () => AudioContext;
let context: AudioContext | null = null;

function audioContext(): AudioContext | null {
  if (!context) {
    const g = globalThis as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
    const Make = g.AudioContext ?? g.webkitAudioContext;
    if (!Make) return null;
    context = new Make();
  }
  if (context.state === "suspended") void context.resume().catch(() => {});
  return context;
}

/** Forgets the window's audio context (tests). */
export function resetChimeAudio(): void {
  context = null;
}

function tone(ctx: AudioContext, { f, length, level }: Tone, t: number): void {
  // The tone and its overtone at 2.76 × f, a quarter as loud and fading in half the time.
  const partials = [
    { freq: f, peak: level, fade: length },
    { freq: f * 2.76, peak: level * 0.25, fade: length * 0.5 },
  ];
  for (const p of partials) {
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = "sine";
    osc.frequency.setValueAtTime(p.freq, t);
    gain.gain.setValueAtTime(0, t);
    gain.gain.linearRampToValueAtTime(p.peak, t + 0.01);
    gain.gain.exponentialRampToValueAtTime(0.0001, t + p.fade);
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start(t);
    osc.stop(t + length);
  }
}

/** The chime made in the page; any failure of the audio system is swallowed. */
export function synthesizeChime(kind: ChimeKind): void {
  try {
    const ctx = audioContext();
    if (!ctx) return;
    const start = ctx.currentTime + 0.02;
    for (const t of chimeTones[kind] ?? chimeTones.break) tone(ctx, t, start + t.after);
  } catch {
    // no sound is better than a broken timer
  }
}

/** Rings a chime: the host's sound in the desktop shell, else (or when that fails) the page's own. */
export async function playChime(kind: ChimeKind = "bell"): Promise<void> {
  if (inDesktopShell) {
    try {
      await hostInvoke("play_chime", { kind });
      return;
    } catch {
      // the host could not play it: make it here
    }
  }
  synthesizeChime(kind);
}
