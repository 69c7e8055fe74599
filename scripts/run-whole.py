#!/usr/bin/env python3
"""Runs every GoogleTest program of a build tree as one process.

CTest runs a program's cases in batches; a fault that only shows when cases
of different batches share a process (state one case leaves for another, an
order a batch never has) is found by running each program whole, and with
--gtest_shuffle in a random order.

    scripts/run-whole.py BUILD_DIR [--shuffle] [--seed N] [-j JOBS]
                         [--timeout S] [--filter REGEX] [--log DIR]

The programs, their folders and environments come from CTest itself. Each
program's output goes to LOG/NAME.log (LOG defaults to BUILD_DIR/whole-runs);
the failed programs are listed at the end, and the exit code is 1 when any
failed.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time


def programs(build_dir):
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                         capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(out)["tests"]:
        command = test.get("command")
        if not command or not any(a.startswith("--gtest_filter=") for a in command[1:]):
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        entry = found.setdefault(command[0], {
            "cwd": props.get("WORKING_DIRECTORY", build_dir),
            "env": props.get("ENVIRONMENT", []),
            "timeout": 0.0,
            "args": [a for a in command[1:] if not a.startswith("--gtest_filter=")],
        })
        entry["timeout"] += float(props.get("TIMEOUT", 0) or 0)
    return found


def preset_environment(build_dir):
    """The sanitizer options the test presets give CTest."""
    env = {}
    name = os.path.basename(os.path.normpath(build_dir))
    root = os.path.dirname(os.path.abspath(__file__)) + "/.."
    try:
        with open(os.path.join(root, "CMakePresets.json")) as f:
            presets = json.load(f)
    except OSError:
        return env
    for preset in presets.get("testPresets", []):
        if preset["name"] == name:
            for key, value in preset.get("environment", {}).items():
                env[key] = value.replace("${sourceDir}", os.path.abspath(root))
    return env


def run(program, spec, args, log_dir, timeout):
    env = dict(os.environ)
    env.update(args.base_env)
    for item in spec["env"]:
        key, _, value = item.partition("=")
        env[key] = value
    command = [program] + spec["args"]
    if args.shuffle:
        command += ["--gtest_shuffle", f"--gtest_random_seed={args.seed}"]
    name = os.path.relpath(program, args.build_dir).replace("/", "_")
    log = os.path.join(log_dir, name + ".log")
    start = time.monotonic()
    with open(log, "w") as out:
        out.write(" ".join(command) + "\n")
        out.flush()
        try:
            code = subprocess.run(command, cwd=spec["cwd"], env=env, stdout=out, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
    return program, code, time.monotonic() - start, log


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--shuffle", action="store_true")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--timeout", type=float, default=1800)
    parser.add_argument("--filter", default="")
    parser.add_argument("--log")
    args = parser.parse_args()
    args.build_dir = os.path.abspath(args.build_dir)
    args.base_env = preset_environment(args.build_dir)
    log_dir = args.log or os.path.join(args.build_dir, "whole-runs")
    os.makedirs(log_dir, exist_ok=True)
    found = {p: s for p, s in programs(args.build_dir).items() if re.search(args.filter, p)}
    # The longest first, so that they do not end the run alone.
    order = sorted(found, key=lambda p: -found[p]["timeout"])
    failed = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(run, p, found[p], args, log_dir,
                               max(args.timeout, found[p]["timeout"])) for p in order]
        for future in concurrent.futures.as_completed(futures):
            program, code, seconds, log = future.result()
            status = "ok" if code == 0 else f"FAILED ({code})"
            print(f"{status:14} {seconds:7.1f} s  {os.path.relpath(program, args.build_dir)}", flush=True)
            if code != 0:
                failed.append((program, log))
    print(f"{len(found) - len(failed)} passed, {len(failed)} failed")
    for program, log in sorted(failed):
        print(f"failed: {os.path.relpath(program, args.build_dir)} (log {log})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
