#!/usr/bin/env python3
"""Writes the app's two chimes, bell.wav and break.wav, into this folder.

Both are synthesised from a few decaying partials, so the files are ours and the same on every run.
Run it again after changing a voice: `python3 sounds/make_sounds.py`.
"""
import math
import os
import struct
import wave

RATE = 22050


def voice(partials, seconds, attack):
    """Sum of (frequency, level, decay per second) partials with a soft attack and an exponential tail."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env_attack = min(1.0, t / attack) if attack > 0 else 1.0
        s = 0.0
        for freq, level, decay in partials:
            s += level * math.exp(-decay * t) * math.sin(2 * math.pi * freq * t)
        # Fade the last 30 ms to silence so the file ends without a click.
        fade = min(1.0, (n - i) / (0.03 * RATE))
        out.append(s * env_attack * fade)
    return out


def write(name, samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(round(s / top * peak * 32767))) for s in samples)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def bell():
    # A struck bell: an A5 strike with the inharmonic partials of a small bell, the upper ones dying first.
    base = 880.0
    partials = [
        (base * 0.5, 0.35, 1.6),   # hum
        (base, 1.0, 2.2),          # strike
        (base * 1.19, 0.45, 2.8),  # minor third
        (base * 1.5, 0.30, 3.5),   # fifth
        (base * 2.0, 0.25, 4.5),   # nominal
        (base * 2.74, 0.12, 6.0),
    ]
    return voice(partials, 1.6, 0.004)


def break_chime():
    # Softer: two mellow notes falling a major third (E5 then C5), slow attack, almost no overtones.
    first = voice([(659.25, 1.0, 2.4), (1318.5, 0.08, 4.0)], 0.55, 0.03)
    second = voice([(523.25, 1.0, 1.8), (1046.5, 0.06, 3.5)], 1.1, 0.03)
    gap = int(0.18 * RATE)
    out = [0.0] * (gap + len(second))
    for i, s in enumerate(first):
        out[i] += s
    for i, s in enumerate(second):
        out[gap + i] += s
    return out


if __name__ == "__main__":
    write("bell.wav", bell(), 0.8)
    write("break.wav", break_chime(), 0.45)
