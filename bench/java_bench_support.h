// A MIDlet benchmark's phone side: the suite compiled and packed by the JDK,
// the phone booted with a Java task whose loop runs the VM as the Java
// server's does, on the display bridge with the speed delay 0, and commands
// to that task from the benchmark's thread.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "kvm.h"

namespace bench::java {

// What differs between the benchmarks that use this loop.
struct Setup {
    std::string data_dir;     // the suite and the phone's files go below it
    std::string midlet;       // class, suite and source name of the MIDlet
    // The natives of every suite's VM; the library's when empty.
    std::function<void(kvm::Options&)> natives;
    // The count a wait compares with its target (repaints, rounds).
    std::function<std::uint32_t()> progress;
    // When it answers true, a wait for progress ends and fails.
    std::function<bool()> failed;
    // Builds the suite (with BuildSuite); run once, before the first MIDlet.
    std::function<bool()> build;
};

// Called once before the first benchmark runs.
void Configure(Setup setup);

// `javac` of `source` against `classpath` into `out`; false on an error.
bool Javac(const std::string& classpath, const std::string& out, const std::string& source);
// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The folder below the data folder the suite is built in, made empty on the
// first call.
std::string SuiteFolder();
// The MIDlet's source written into the suite folder and compiled against the
// class library (and `extra_classpath` when given); the classes and a manifest
// packed by the JDK into the jar the suite installs from. False on an error.
bool BuildSuite(const char* source, const std::string& extra_classpath = {});

// The kernel booted on the first call.
void StartKernelOnce();

// Installs the suite with property "Mode: `mode`", starts its MIDlet and
// waits until the progress count rose by `units`. False, with the state
// skipped (`no_progress` when the count did not rise), when it fails; the
// MIDlet is stopped again then.
bool StartMidlet(benchmark::State& state, const std::string& mode, std::uint32_t units, const char* no_progress);
// Waits until the progress count rose by `units`; false when the MIDlet
// failed, ended or did not get there within a generous bound.
bool Wait(std::uint32_t units);
// Ends the MIDlet and waits for it to be gone.
void Stop();
// Runs `work` on the Java task and waits for it.
bool RunOnJavaTask(std::function<void()> work);

// The whole measurement: the kernel booted and the suite built once, the MIDlet started with
// `mode` until its first unit, each iteration a wait for `units` more, the
// MIDlet stopped. False when it was skipped with an error: `no_progress`
// when the first unit does not come, `stopped` when a later one does not.
// With `done`, the units the MIDlet got through over the iterations, as the
// Java task read them when each wait ended: the task sees the count only
// between VM slices, and a slice may hold many more units than a wait asks.
bool MeasureMidlet(benchmark::State& state, const std::string& mode, std::uint32_t units,
                   const char* no_progress, const char* stopped, std::uint64_t* done = nullptr);

}  // namespace bench::java
