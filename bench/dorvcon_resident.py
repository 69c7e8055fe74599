#!/usr/bin/env python3
"""Dorvcon's resident size a while after the phone runs.

Starts Dorvcon from a run folder with scratch settings, state and data
folders and no window, waits for "Device state: 2", then for --settle
seconds (32 by default), and reads the process's memory map: the resident
size in all and by part (the Java VM's library, its class-data archive, the
emulator's library, Qt, anonymous memory, the rest). Then it quits Dorvcon.

Each --try adds a run with extra Java VM options (given to the VM through
JAVA_TOOL_OPTIONS, on top of what Dorvcon passes itself), so that options
can be measured one by one against the run without them in the same
sitting:

  bench/dorvcon_resident.py build/run/Dorvcon --try=-XX:+UseSerialGC \\
      --try=-XX:TieredStopAtLevel=1

Sizes are in MiB (2^20 bytes), with the seconds from the start to state 2
(a median where --repetitions runs each). Nothing here asserts a size.
"""
import argparse
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PARTS = [
    ("libjvm", re.compile(r"/libjvm\.so$")),
    ("CDS archive", re.compile(r"\.jsa$")),
    ("emulator library", re.compile(r"/lib(R740_em|Vordex)\.so$")),
    ("Qt", re.compile(r"/libQt[^/]*\.so")),
    ("anonymous", re.compile(r"^(\[heap\]|\[anon[^\]]*\]|\[stack[^\]]*\]|)$")),
]


def parts_of(pid):
    """The resident kB of each part of the process's map, and the total."""
    sizes = {name: 0 for name, _ in PARTS}
    sizes["other"] = 0
    others = {}
    path = ""
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            head = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                path = head[5] if len(head) > 5 else ""
                continue
            if head and head[0] == "Rss:":
                kb = int(head[1])
                for name, pattern in PARTS:
                    if pattern.search(path):
                        sizes[name] += kb
                        break
                else:
                    sizes["other"] += kb
                    others[path] = others.get(path, 0) + kb
    sizes["total"] = sum(sizes.values())
    sizes["others"] = sorted(others.items(), key=lambda item: -item[1])
    return sizes


def wait_for(process, text, limit):
    """Reads Dorvcon's output until a line holds `text`: True when it came."""
    end = time.monotonic() + limit
    seen = b""
    while time.monotonic() < end:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        seen += chunk
        if text.encode() in seen:
            return True
    return False


def one_run(dorvcon, options, settle, limit):
    scratch = tempfile.mkdtemp(prefix="r740-dorvcon-rss-")
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "R740_OPTIONS", "JAVA_TOOL_OPTIONS"):
        env.pop(name, None)
    for name in ("config", "state", "data"):
        os.makedirs(os.path.join(scratch, name))
    env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    env["XDG_STATE_HOME"] = os.path.join(scratch, "state")
    env["XDG_DATA_HOME"] = os.path.join(scratch, "data")
    env["R740_HOME"] = os.path.dirname(os.path.abspath(dorvcon))
    if options:
        env["JAVA_TOOL_OPTIONS"] = options
    process = subprocess.Popen([dorvcon], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=env)
    started = time.monotonic()
    try:
        if not wait_for(process, "Device state: 2", limit):
            return None
        to_state_2 = time.monotonic() - started
        # Output keeps coming; it is read on so that Dorvcon never blocks.
        end = time.monotonic() + settle
        while time.monotonic() < end:
            ready, _, _ = select.select([process.stdout], [], [], max(0.0, end - time.monotonic()))
            if ready and not os.read(process.stdout.fileno(), 65536):
                return None
        sizes = parts_of(process.pid)
        sizes["start s"] = to_state_2
        return sizes
    finally:
        try:
            process.stdin.write(b"quit\n")
            process.stdin.close()
            process.wait(timeout=60)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            process.kill()
            process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dorvcon", help="the Dorvcon program in its run folder")
    parser.add_argument("--try", dest="tries", action="append", default=[],
                        help="extra Java VM options for one more run (may be given again)")
    parser.add_argument("--settle", type=float, default=32, help="seconds after state 2 (32)")
    parser.add_argument("--repetitions", type=int, default=1, help="runs of each set of options (1)")
    parser.add_argument("--limit", type=float, default=180, help="seconds to wait for state 2 (180)")
    parser.add_argument("--detail", action="store_true", help="also list the largest files of \"other\"")
    args = parser.parse_args()
    columns = ["total"] + [name for name, _ in PARTS] + ["other"]
    print("%-48s " % "extra options" + " ".join("%10s" % c[:10] for c in columns) + "  to state 2")
    for options in [""] + args.tries:
        runs = [one_run(args.dorvcon, options, args.settle, args.limit) for _ in range(args.repetitions)]
        runs = [r for r in runs if r]
        if not runs:
            print("%-48s did not reach state 2" % (options or "(none)"))
            continue
        median = {c: statistics.median(r[c] for r in runs) / 1024 for c in columns}
        start = statistics.median(r["start s"] for r in runs)
        low = min(r["total"] for r in runs) / 1024
        print("%-48s " % (options or "(none)") + " ".join("%10.1f" % median[c] for c in columns) +
              "  %8.2f s" % start +
              ("   min %.1f of %d" % (low, len(runs)) if len(runs) > 1 else ""))
        if args.detail:
            for path, kb in runs[0]["others"][:12]:
                print("    %8.1f  %s" % (kb / 1024, path))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
