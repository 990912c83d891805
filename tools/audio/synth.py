#!/usr/bin/python3
"""Our own little synthesiser: the background music and the sound effects.

Everything is computed from the tables below with a fixed random seed, so a
run gives the same samples every time. Writes 16-bit WAV files into WAV_DIR;
encode.sh turns them into MP3 and AAC.

Usage: synth.py WAV_DIR
"""
import os, sys, wave
import numpy as np

RATE = 44100
rng = np.random.default_rng(20240611)

# ---------------------------------------------------------------- helpers

def write_wav(path, x):
    """x: float array, mono (n,) or stereo (n, 2), in -1..1."""
    x = np.clip(x, -1.0, 1.0)
    if x.ndim == 1:
        x = x[:, None]
    pcm = (x * 32767.0).round().astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(pcm.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def t_of(dur):
    return np.arange(int(dur * RATE)) / RATE


def midi_hz(n):
    return 440.0 * 2.0 ** ((n - 69) / 12.0)


def env_adsr(n, a, d, s, r, hold):
    """Attack/decay/sustain/release envelope over n samples; times in seconds."""
    t = np.arange(n) / RATE
    e = np.where(t < a, t / max(a, 1e-6), s + (1 - s) * np.exp(-(t - a) / max(d, 1e-6)))
    rel = t > hold
    e[rel] *= np.exp(-(t[rel] - hold) / max(r, 1e-6))
    return e


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff in Hz (scalar or per-sample array)."""
    c = np.broadcast_to(np.asarray(cutoff, dtype=float), x.shape)
    a = 1.0 - np.exp(-2.0 * np.pi * c / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += a[i] * (x[i] - acc)
        y[i] = acc
    return y


def fade_edges(x, ms=4.0):
    n = int(RATE * ms / 1000)
    ramp = np.linspace(0.0, 1.0, n)
    x[:n] *= ramp[:, None] if x.ndim == 2 else ramp
    x[-n:] *= ramp[::-1, None] if x.ndim == 2 else ramp[::-1]
    return x


def normalise(x, peak):
    return x * (peak / max(1e-9, np.max(np.abs(x))))

# ------------------------------------------------------------- instruments

def mallet(freq, dur):
    """A soft marimba-like voice: sine with a quickly fading octave partial."""
    t = t_of(dur)
    e = np.exp(-t * 5.0) * np.minimum(1.0, t / 0.004)
    return e * (np.sin(2 * np.pi * freq * t) + 0.35 * np.exp(-t * 14) * np.sin(2 * np.pi * 4 * freq * t)
                + 0.2 * np.sin(2 * np.pi * 2 * freq * t))


def pad(freq, dur):
    t = t_of(dur)
    e = env_adsr(len(t), 0.08, 0.6, 0.6, 0.25, dur - 0.25)
    v = sum(np.sin(2 * np.pi * freq * k * t + k) / k ** 1.6 for k in range(1, 5))
    v += 0.5 * np.sin(2 * np.pi * freq * 1.004 * t)
    return e * v


def bass(freq, dur):
    t = t_of(dur)
    e = np.exp(-t * 3.0) * np.minimum(1.0, t / 0.006)
    tri = 2 / np.pi * np.arcsin(np.sin(2 * np.pi * freq * t))
    return e * (0.7 * tri + 0.5 * np.sin(2 * np.pi * freq * t))


def kick():
    t = t_of(0.25)
    f = 45 + 90 * np.exp(-t * 30)
    return np.exp(-t * 14) * np.sin(2 * np.pi * np.cumsum(f) / RATE)


def snare():
    t = t_of(0.18)
    noise = rng.standard_normal(len(t))
    noise = noise - lowpass(noise, 1200.0)
    return np.exp(-t * 22) * (0.6 * noise + 0.5 * np.sin(2 * np.pi * 190 * t))


def hat():
    t = t_of(0.05)
    noise = rng.standard_normal(len(t))
    noise = noise - lowpass(noise, 6000.0)
    return np.exp(-t * 90) * noise

# ------------------------------------------------------------------ music

BPM = 112
BEAT = 60.0 / BPM
# Chords per bar (root note in MIDI, chord notes as offsets), I–V–vi–IV and a turn-around.
PROGRESSION = [
    (60, (0, 4, 7)), (67, (0, 4, 7)), (69, (0, 3, 7)), (65, (0, 4, 7)),
    (60, (0, 4, 7)), (67, (0, 4, 7)), (65, (0, 4, 7)), (67, (0, 4, 7)),
]
# Melody: one line per bar, "note:beats" with note in MIDI (0 = rest).
MELODY_A = [
    "72:1 74:0.5 76:0.5 79:1 76:1", "74:1.5 71:0.5 74:2", "76:1 72:0.5 76:0.5 81:1 79:1", "77:1 76:0.5 74:0.5 72:2",
    "72:0.5 74:0.5 76:1 79:0.5 81:0.5 79:1", "79:1 78:0.5 79:0.5 74:2", "77:0.5 76:0.5 74:0.5 72:0.5 69:1 72:1", "74:3 0:1",
]
MELODY_B = [
    "79:0.5 0:0.5 79:0.5 81:0.5 79:1 76:1", "74:0.5 76:0.5 74:0.5 71:0.5 67:2", "72:1 76:1 81:1.5 79:0.5", "77:1 74:1 72:2",
    "76:0.5 77:0.5 79:1 84:1 79:1", "74:1 79:1 78:0.5 76:0.5 74:1", "72:0.5 74:0.5 76:0.5 77:0.5 79:1 74:1", "72:3 0:1",
]
FORM = [MELODY_A, MELODY_B, MELODY_A, MELODY_B]   # 32 bars
DRUMS = {"kick": [0, 2, 2.5], "snare": [1, 3], "hat": [0.5, 1.5, 2.5, 3.5]}


def music():
    bars = sum(len(section) for section in FORM)
    n = int(round(bars * 4 * BEAT * RATE))
    left = np.zeros(n)
    right = np.zeros(n)

    def add(sig, start, pan, gain):
        # Tails wrap around to the start, so the end flows into the beginning when looped.
        i0 = int(round(start * RATE)) % n
        idx = (i0 + np.arange(len(sig))) % n
        np.add.at(left, idx, sig * gain * (1 - pan))
        np.add.at(right, idx, sig * gain * pan)

    drums = {"kick": kick(), "snare": snare(), "hat": hat()}
    bar = 0
    for si, section in enumerate(FORM):
        for line in section:
            t0 = bar * 4 * BEAT
            root, chord = PROGRESSION[bar % len(PROGRESSION)]
            for off in chord:
                add(pad(midi_hz(root + off - 12), 4 * BEAT), t0, 0.5 + (off - 3.5) / 20, 0.045)
            for b, step in ((0, 0), (1.5, 7), (2, 12), (3, 7)):
                add(bass(midi_hz(root - 24 + step), BEAT * 1.2), t0 + b * BEAT, 0.5, 0.28)
            beat = 0.0
            for item in line.split():
                note, beats = item.split(":")
                if int(note):
                    add(mallet(midi_hz(int(note)), float(beats) * BEAT + 0.6), t0 + beat * BEAT, 0.62, 0.16)
                beat += float(beats)
            if si > 0:  # the first section lets the tune in without drums
                for name, beats in DRUMS.items():
                    for b in beats:
                        g = {"kick": 0.42, "snare": 0.16, "hat": 0.05}[name]
                        add(drums[name], t0 + b * BEAT, 0.45 if name == "hat" else 0.5, g)
            bar += 1
    x = np.stack([left, right], axis=1)
    # Quiet enough to talk over: peaks at -9 dBFS.
    return normalise(x, 10 ** (-9 / 20))

# ----------------------------------------------------------------- effects

def drop1():
    """A soft water-drop tap: a quick upward sine chirp."""
    t = t_of(0.14)
    f = 500 + 900 * (1 - np.exp(-t * 40))
    x = np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t * 32) * np.minimum(1, t / 0.002)
    return fade_edges(normalise(x, 0.5))


def claphand():
    """A right answer: two bright claps under a rising ta-da arpeggio."""
    x = np.zeros(int(0.9 * RATE))
    for start in (0.0, 0.16):
        for k in range(3):  # a few hands, slightly apart
            t = t_of(0.12)
            noise = rng.standard_normal(len(t))
            noise = lowpass(noise - lowpass(noise, 900.0), 5000.0)
            i = int((start + 0.006 * k) * RATE)
            x[i:i + len(t)] += noise * np.exp(-t * 45) * 0.6
    for k, note in enumerate((72, 76, 79, 84)):
        i = int((0.05 + 0.09 * k) * RATE)
        tone = mallet(midi_hz(note), 0.9 - 0.09 * k - 0.05)
        x[i:i + len(tone)] += tone * 0.45
    return fade_edges(normalise(x, 0.7))


def lose():
    """A gentle "uh-oh": two soft falling notes, no buzz."""
    x = np.zeros(int(0.7 * RATE))
    for start, f0, f1, dur in ((0.0, midi_hz(67), midi_hz(67), 0.22), (0.24, midi_hz(64), midi_hz(62), 0.45)):
        t = t_of(dur)
        f = f0 + (f1 - f0) * (t / dur)
        ph = 2 * np.pi * np.cumsum(f) / RATE
        e = np.minimum(1, t / 0.02) * np.exp(-t * 4) * np.minimum(1, (dur - t) / 0.05)
        tone = e * (np.sin(ph) + 0.25 * np.sin(2 * ph) + 0.1 * np.sin(3 * ph))
        i = int(start * RATE)
        x[i:i + len(t)] += tone
    return fade_edges(normalise(x, 0.55))


def explosion():
    """A cartoon bang, about a second: a low thump and a rumble that darkens."""
    t = t_of(1.1)
    noise = rng.standard_normal(len(t))
    rumble = lowpass(noise, 300 + 4000 * np.exp(-t * 6)) * np.exp(-t * 3.2)
    f = 30 + 90 * np.exp(-t * 8)
    thump = np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t * 5)
    crack = noise * np.exp(-t * 60)
    x = 1.4 * rumble + 0.9 * thump + 0.25 * crack
    x *= np.minimum(1, t / 0.003)
    return fade_edges(normalise(x, 0.9), 20)


def tick():
    """A quiet clock tick: a short woody click."""
    t = t_of(0.09)
    noise = rng.standard_normal(len(t))
    click = (noise - lowpass(noise, 2500.0)) * np.exp(-t * 400)
    body = np.sin(2 * np.pi * 1800 * t) * np.exp(-t * 120) + 0.6 * np.sin(2 * np.pi * 900 * t) * np.exp(-t * 90)
    return fade_edges(normalise(click + body, 0.3), 2)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, fn in (("drop1", drop1), ("claphand", claphand), ("lose", lose),
                     ("explosion2", explosion), ("tick", tick), ("music", music)):
        write_wav(os.path.join(out, name + ".wav"), fn())


if __name__ == "__main__":
    main()
