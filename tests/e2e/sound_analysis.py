"""Checks a recording of the game's start: the greeting meow is heard once,
right when sound starts, and music follows without a silent gap.

Usage: sound_analysis.py RECORDING MEOW RATE
Both files are raw 32-bit float mono at RATE samples per second: the whole
mix as the game played it, and the decoded meow sound file. Prints its
measurements and exits non-zero with the reason when a check fails."""
import sys

import numpy as np

SILENCE_DBFS = -45.0  # quieter than any passage of the music
MATCH = 0.5  # normalised correlation of a clearly heard meow


def dbfs(x):
    return 20.0 * np.log10(max(x, 1e-12))


def main():
    recording = np.fromfile(sys.argv[1], np.float32).astype(np.float64)
    meow = np.fromfile(sys.argv[2], np.float32).astype(np.float64)
    rate = int(sys.argv[3])
    failures = []

    # Where sound starts: the first 10 ms above silence.
    hop = rate // 100
    count = len(recording) // hop
    rms10 = np.sqrt(np.mean(recording[: count * hop].reshape(count, hop) ** 2, axis=1))
    loud = np.nonzero(rms10 > 10 ** (SILENCE_DBFS / 20))[0]
    if len(loud) == 0:
        sys.exit("FAIL: the recording is silent")
    onset = loud[0] * hop
    print(f"recording {len(recording) / rate:.2f} s, sound from {onset / rate:.3f} s")

    # Where the meow lies: normalised cross-correlation with the meow file.
    n = len(meow)
    if len(recording) < n + onset:
        sys.exit("FAIL: the recording is shorter than the meow")
    size = 1 << int(np.ceil(np.log2(len(recording) + n)))
    product = np.fft.rfft(recording, size) * np.conj(np.fft.rfft(meow, size))
    correlation = np.fft.irfft(product, size)[: len(recording) - n + 1]
    energy = np.cumsum(np.concatenate(([0.0], recording**2)))
    window = np.sqrt(np.maximum(energy[n:] - energy[:-n], 0.0))
    ncc = correlation / (np.linalg.norm(meow) * window + 1e-9)
    best = int(np.argmax(ncc))
    print(f"meow match {ncc[best]:.3f} at {best / rate:.3f} s")
    if ncc[best] < MATCH:
        failures.append(f"no meow in the recording (best match {ncc[best]:.3f})")
    if abs(best - onset) > 0.15 * rate:
        failures.append(f"the meow starts at {best / rate:.3f} s, not when sound starts ({onset / rate:.3f} s)")
    # Heard once: away from the first, nothing else looks like it.
    others = ncc.copy()
    guard = int(0.3 * rate)
    others[max(0, best - guard) : best + guard] = 0.0
    second = int(np.argmax(others))
    print(f"next best match {others[second]:.3f} at {second / rate:.3f} s")
    if others[second] >= MATCH:
        failures.append(f"a second meow at {second / rate:.3f} s (match {others[second]:.3f})")

    # The music carries on to the end: no quarter second falls silent. The
    # last quarter second may be cut by the shutdown.
    quarter = rate // 4
    tail = recording[onset:]
    quarters = len(tail) // quarter - 1
    if quarters < 8:
        failures.append(f"only {quarters} quarter seconds of sound were recorded")
    levels = [dbfs(np.sqrt(np.mean(tail[i * quarter : (i + 1) * quarter] ** 2))) for i in range(quarters)]
    if levels:
        print(f"quietest quarter second {min(levels):.1f} dBFS over {quarters} ({quarters / 4:.2f} s)")
    for i, level in enumerate(levels):
        if level < SILENCE_DBFS:
            failures.append(f"silence at {(onset + i * quarter) / rate:.2f} s ({level:.1f} dBFS)")
            break

    if failures:
        for failure in failures:
            print("FAIL:", failure)
        sys.exit(1)
    print("sound ok")


main()
