"""Writes the songs the engine is compared on with fluidsynth, with mido, and
a manifest of their notes: onset (s), frequency (Hz, 0 for a drum) and
length (s), and the last note-off.

Usage: smf_fixtures.py FOLDER
"""
import json
import os
import sys

import mido

TPQ = 480


def hz(key):
    return 440.0 * 2 ** ((key - 69) / 12.0)


def seconds(tick, tempo_map):
    """Time of `tick` with the tempo map [(tick, us per quarter)]."""
    t, last_tick, tempo = 0.0, 0, 500000
    for at, us in tempo_map:
        if at >= tick:
            break
        t += (at - last_tick) * tempo / 1e6 / TPQ
        last_tick, tempo = at, us
    return t + (tick - last_tick) * tempo / 1e6 / TPQ


def track_of(notes, channel=0, program=0):
    """notes: [(tick on, tick off, key, velocity)] -> a mido track with
    note-offs as note-ons of velocity 0 (so that running status runs all
    through the track)."""
    events = []
    for on, off, key, vel in notes:
        events.append((on, 1, mido.Message('note_on', channel=channel, note=key, velocity=vel)))
        events.append((off, 0, mido.Message('note_on', channel=channel, note=key, velocity=0)))
    events.sort(key=lambda e: (e[0], e[1]))
    track = mido.MidiTrack()
    if channel != 9:
        track.append(mido.Message('program_change', channel=channel, program=program, time=0))
    now = 0
    for tick, _, msg in events:
        track.append(msg.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage('end_of_track', time=0))
    return track


def manifest_of(notes, tempo_map, drum=False, band=True):
    """`band`: each note's onset is found in the band of its frequency (not
    for notes that start together)."""
    out = []
    for on, off, key, _ in notes:
        start, end = seconds(on, tempo_map), seconds(off, tempo_map)
        out.append({'t': start, 'f': 0 if drum else hz(key), 'len': end - start, 'band': band})
    return out


def main():
    folder = sys.argv[1]
    manifest = {}

    def save(name, mid, notes):
        path = os.path.join(folder, name + '.mid')
        mid.save(path)
        last_off = max(n['t'] + n['len'] for n in notes)
        manifest[name] = {'notes': notes, 'last_off': last_off}

    # Two notes, A4 then C5.
    notes = [(0, 480, 69, 100), (480, 960, 72, 100)]
    mid = mido.MidiFile(type=0, ticks_per_beat=TPQ)
    mid.tracks.append(track_of(notes))
    save('two_notes', mid, manifest_of(notes, []))

    # A chord, C4 E4 G4, for a second.
    notes = [(0, 960, 60, 90), (0, 960, 64, 90), (0, 960, 67, 90)]
    mid = mido.MidiFile(type=0, ticks_per_beat=TPQ)
    mid.tracks.append(track_of(notes))
    save('chord', mid, manifest_of(notes, [], band=False))

    # Format 1: a tempo track (120 bpm, 240 bpm from the third beat) and a
    # track of notes.
    tempo_map = [(0, 500000), (960, 250000)]
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    tempo.append(mido.MetaMessage('set_tempo', tempo=250000, time=960))
    tempo.append(mido.MetaMessage('end_of_track', time=0))
    keys = [69, 72, 76, 69, 72, 76]
    notes = [(i * 480, i * 480 + 440, k, 100) for i, k in enumerate(keys)]
    mid = mido.MidiFile(type=1, ticks_per_beat=TPQ)
    mid.tracks.append(tempo)
    mid.tracks.append(track_of(notes))
    save('format1_tempo', mid, manifest_of(notes, tempo_map))

    # Drums on channel 10: bass drum, snare, bass drum, closed hi-hat. A
    # drum sounds for its own length whatever its note-off; the last one is
    # over before its note-off, which ends the track.
    notes = [(0, 120, 36, 110), (240, 360, 38, 110), (480, 600, 36, 110), (720, 840, 42, 110)]
    mid = mido.MidiFile(type=0, ticks_per_beat=TPQ)
    mid.tracks.append(track_of(notes, channel=9))
    save('drums', mid, manifest_of(notes, [], drum=True))

    # Running status: notes on one channel, every event a note-on.
    keys = [60, 67, 72, 79, 84]
    notes = [(i * 240, i * 240 + 180, k, 100) for i, k in enumerate(keys)]
    mid = mido.MidiFile(type=0, ticks_per_beat=TPQ)
    mid.tracks.append(track_of(notes, program=0))
    save('running_status', mid, manifest_of(notes, []))
    data = open(os.path.join(folder, 'running_status.mid'), 'rb').read()
    # Ten note-ons and a program change, yet only two status bytes 0x90 /
    # 0xC0: the rest ride on running status.
    if data.count(b'\x90') != 1:
        sys.exit('running_status.mid: mido wrote no running status')

    with open(os.path.join(folder, 'manifest.json'), 'w') as f:
        json.dump(manifest, f, indent=1)


if __name__ == '__main__':
    main()
