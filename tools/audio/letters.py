#!/usr/bin/python3
"""Spoken names of the letters and numbers, by espeak-ng.

Each name is spoken by a bright American voice at a child-friendly pace, cut
to the speech (silence trimmed, 30 ms lead-in, 80 ms tail) and scaled to one
loudness (RMS of the voiced part), so that no letter is louder than the next.
Writes WAV files into WAV_DIR; encode.sh turns them into MP3.

Usage: letters.py WAV_DIR
"""
import os, subprocess, sys, wave
import numpy as np

VOICE = "en-us+f3"
SPEED = 125     # words per minute
PITCH = 60
TARGET_RMS = 10 ** (-18 / 20)
PEAK = 10 ** (-1 / 20)

# What espeak-ng is given for each item: a capital letter followed by a full
# stop is read as the letter's name ("ay", "bee", ... "double-you").
ITEMS = [(c, c.upper() + ".") for c in "abcdefghijklmnopqrstuvwxyz"] + [
    (str(i), w) for i, w in enumerate(
        "one two three four five six seven eight nine ten".split(), start=1)]


def speak(text):
    wav = subprocess.run(["espeak-ng", "-v", VOICE, "-s", str(SPEED), "-p", str(PITCH), "--stdout", text],
                         check=True, stdout=subprocess.PIPE).stdout
    # espeak-ng writes a streaming header; the samples follow the 44-byte header.
    rate = int.from_bytes(wav[24:28], "little")
    x = np.frombuffer(wav[44:], dtype="<i2").astype(float) / 32768.0
    return x, rate


def trim(x, rate):
    level = np.abs(x)
    win = max(1, rate // 100)
    smooth = np.convolve(level, np.ones(win) / win, mode="same")
    voiced = np.nonzero(smooth > 0.02 * smooth.max())[0]
    a = max(0, voiced[0] - int(0.03 * rate))
    b = min(len(x), voiced[-1] + int(0.08 * rate))
    y = x[a:b].copy()
    n = int(0.005 * rate)
    y[:n] *= np.linspace(0, 1, n)
    y[-n:] *= np.linspace(1, 0, n)
    return y, smooth[a:b] > 0.1 * smooth.max()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, text in ITEMS:
        x, rate = speak(text)
        y, voiced = trim(x, rate)
        rms = np.sqrt(np.mean(y[voiced] ** 2))
        y *= TARGET_RMS / rms
        if np.max(np.abs(y)) > PEAK:
            y *= PEAK / np.max(np.abs(y))
        with wave.open(os.path.join(out, name + ".wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes((y * 32767).round().astype("<i2").tobytes())


if __name__ == "__main__":
    main()
