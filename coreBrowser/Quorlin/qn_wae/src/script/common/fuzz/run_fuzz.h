// Compilation units from bytes run whole: every extern function of a unit
// that reads and verifies is started with literal arguments and run within
// an instruction budget, every request answered with a fixed answer, for
// the libFuzzer target and the replay of its seeds in the test program.
#pragma once

#include <cstddef>
#include <cstdint>

// Slices of 400 instructions a call may run before it is cut off.
constexpr int kScriptRunFuzzSlices = 40;

struct ScriptRunFuzzStats {
    int functions = 0;  // extern functions started
    int finished = 0;   // of them, ended by a finish message
    int cutOff = 0;     // of them, stopped at the budget
};

// Reads the bytes as a unit; when it reads and verifies, starts each extern
// function in turn. Aborts when a script waits for nothing (no request, no
// load, no slice) without having finished, or leaves the context busy.
ScriptRunFuzzStats script_run_fuzz_one(const std::uint8_t* data, std::size_t size);

// Makes what the engine keeps for the browser's life (the script context,
// the library tables and the loader client of URL.loadString); call before
// counting memory.
void script_run_fuzz_prepare();
// Takes the loader client out of the context again and deletes it.
void script_run_fuzz_release();
