"""Compares the engine's render of a song with fluidsynth's: each note's
onset (within 10 ms) and fundamental (within 1 %), and the engine's song end
(within 50 ms after the last note-off).

Usage: oracle_compare.py MANIFEST NAME ENGINE.wav FLUID.wav ENGINE_END_FRAME
Prints one line per note; exits 1 when a check fails.
"""
import json
import math
import sys
import wave


def read(path):
    with wave.open(path, 'rb') as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width != 2:
        sys.exit('%s: %d-byte samples' % (path, width))
    values = [int.from_bytes(raw[i:i + 2], 'little', signed=True) for i in range(0, len(raw), 2)]
    if channels > 1:
        values = [sum(values[i:i + channels]) / channels for i in range(0, len(values), channels)]
    return rate, values


def goertzel(x, start, n, hz, rate):
    """Magnitude at `hz` over a Hann window of x[start:start + n]."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for i in range(n):
        v = x[start + i] if 0 <= start + i < len(x) else 0.0
        w = 0.5 - 0.5 * math.cos(2 * math.pi * i / n)
        s1, s2 = w * v + k * s1 - s2, s1
    return math.sqrt(max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / n


def onset(x, rate, t, hz):
    """The time the note at about `t` has risen a fifth of the way from the
    level 30 ms before it to its peak in the 120 ms after: the level in the
    band of its frequency (a Goertzel filter over 35 ms) for a tone given
    `hz`, the signal's level over 3 ms otherwise (a drum, or a chord whose
    notes start together)."""
    lo, hi, hop = int((t - 0.03) * rate), int((t + 0.12) * rate), 4
    if hz:
        n = 384
        levels = [(i + n // 2, goertzel(x, i, n, hz, rate)) for i in range(lo - n // 2, hi - n // 2, hop)]
    else:
        n = 32
        levels = [(i + n // 2, math.sqrt(sum(v * v for v in x[max(0, i):max(0, i + n)]) / n)) for i in range(lo, hi, hop)]
    floor = levels[0][1]
    peak = max(level for _, level in levels)
    for at, level in levels:
        if level - floor >= 0.2 * (peak - floor):
            return at / rate
    return None


def fundamental(x, rate, t, length, hz):
    """The frequency near `hz` of the strongest Goertzel response over the
    steady part of the note."""
    start = int((t + 0.04) * rate)
    n = int(min(0.4, length - 0.06) * rate)
    best, best_hz = -1.0, None
    f = hz * 0.95
    while f <= hz * 1.05:
        m = goertzel(x, start, n, f, rate)
        if m > best:
            best, best_hz = m, f
        f *= 1.001
    return best_hz


def main():
    manifest_path, name, engine_path, fluid_path, end_frame = sys.argv[1:6]
    song = json.load(open(manifest_path))[name]
    rate_e, engine = read(engine_path)
    rate_f, fluid = read(fluid_path)
    failed = []
    # fluidsynth starts every render late by a fixed amount (its 64-frame
    # blocks and the soundfont samples' lead-in, 7 to 17 ms here): the
    # onsets of the two renders are compared from each one's first note on,
    # and the engine's are held to the file's times as well.
    onsets = []
    for note in song['notes']:
        t, hz = note['t'], note['f']
        band = hz if note.get('band', True) else 0
        onsets.append((onset(engine, rate_e, t, band), onset(fluid, rate_f, t, band)))
    if any(e is None or f is None for e, f in onsets):
        print('FAILED: a note without an onset')
        sys.exit(1)
    first_e, first_f = onsets[0]
    for note, (oe, of) in zip(song['notes'], onsets):
        t, hz, length = note['t'], note['f'], note['len']
        line = '%s t=%.3f f=%.2f onset engine %+.1f ms, fluidsynth %+.1f ms' % (
            name, t, hz, (oe - t) * 1000, (of - t) * 1000)
        if abs((oe - first_e) - (of - first_f)) > 0.010:
            failed.append('onset at %.3f' % t)
        if abs(oe - t) > 0.010:
            failed.append('engine onset at %.3f' % t)
        if hz:
            fe, ff = fundamental(engine, rate_e, t, length, hz), fundamental(fluid, rate_f, t, length, hz)
            line += ', fundamental engine %.2f Hz, fluidsynth %.2f Hz' % (fe, ff)
            if abs(fe - ff) > 0.01 * ff:
                failed.append('fundamental at %.3f' % t)
        print(line)
    end = int(end_frame) / rate_e
    print('%s song end %.3f s, last note-off %.3f s' % (name, end, song['last_off']))
    if not 0 <= end - song['last_off'] <= 0.050:
        failed.append('song end')
    if failed:
        print('FAILED: ' + ', '.join(failed))
        sys.exit(1)


if __name__ == '__main__':
    main()
