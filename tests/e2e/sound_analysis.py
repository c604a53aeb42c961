"""Checks a recording of the game's start: the greeting meow is heard once,
right when sound starts, and music follows without a silent gap. Given the
decoded music too, it checks that the music plays at volume 75 and, past
the end of the track, starts over from its beginning at once.

Usage: sound_analysis.py RECORDING MEOW RATE [MUSIC]
The files are raw 32-bit float mono at RATE samples per second: the whole
mix as the game played it, the decoded meow sound file and the decoded
music file. Prints its measurements and exits non-zero with the reason when
a check fails."""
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

    if len(sys.argv) > 4:
        failures += check_music(recording, np.fromfile(sys.argv[4], np.float32).astype(np.float64), onset, rate)

    if failures:
        for failure in failures:
            print("FAIL:", failure)
        sys.exit(1)
    print("sound ok")


VOLUME = 0.75  # the music's volume of 75, as a gain
VOLUME_TOLERANCE = 0.05
MAX_LOOP_SHIFT_S = 0.005


def best_lag(segment, reference):
    """Offset into reference where segment fits best (normalised)."""
    n = len(segment)
    size = 1 << int(np.ceil(np.log2(len(reference) + n)))
    product = np.fft.rfft(reference, size) * np.conj(np.fft.rfft(segment, size))
    correlation = np.fft.irfft(product, size)[: len(reference) - n + 1]
    energy = np.cumsum(np.concatenate(([0.0], reference**2)))
    norm = np.sqrt(np.maximum(energy[n:] - energy[:-n], 0.0)) * np.linalg.norm(segment) + 1e-9
    ncc = correlation / norm
    best = int(np.argmax(ncc))
    return best, ncc[best]


def gain(recorded, played):
    return float(np.dot(recorded, played) / (np.dot(played, played) + 1e-12))


def check_music(recording, music, onset, rate):
    failures = []
    length = len(music)
    # Where the music's first sample lies in the recording, from a stretch
    # after the meow.
    start = onset + 2 * rate
    lag, match = best_lag(recording[start : start + 6 * rate], music[: 12 * rate])
    origin = start - lag
    print(f"music from {origin / rate:.3f} s (match {match:.3f}), track {length / rate:.2f} s")
    if match < 0.9:
        return [f"the music is not in the recording (best match {match:.3f})"]

    first = gain(recording[origin + 3 * rate : origin + 13 * rate], music[3 * rate : 13 * rate])
    print(f"music gain {first:.3f}")
    if abs(first - VOLUME) > VOLUME_TOLERANCE:
        failures.append(f"the music plays at gain {first:.3f}, not at volume 75 ({VOLUME})")

    # Past the end: the start of the track again, right after its end.
    again = origin + length
    if len(recording) < again + 3 * rate:
        return failures + [f"the recording ends at {len(recording) / rate:.2f} s, before the music could loop"]
    window = int(0.5 * rate)
    segment = recording[again + rate // 2 : again + 3 * rate]
    lag, match = best_lag(segment, np.concatenate((music[length - window :], music[: 3 * rate + window])))
    shift = (lag - window - rate // 2) / rate
    looped = gain(segment, music[rate // 2 : 3 * rate])
    print(f"after the end: match {match:.3f}, shifted {shift * 1000:.1f} ms, gain {looped:.3f}")
    if match < 0.9:
        failures.append(f"the music does not start over after its end (best match {match:.3f})")
    elif abs(shift) > MAX_LOOP_SHIFT_S:
        failures.append(f"the music starts over {shift * 1000:.1f} ms late or early")
    if abs(looped - VOLUME) > VOLUME_TOLERANCE:
        failures.append(f"after the loop the music plays at gain {looped:.3f}")
    return failures


main()
