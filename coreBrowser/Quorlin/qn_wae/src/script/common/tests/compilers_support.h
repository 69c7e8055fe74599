// WMLScript programs compiled at test time by two compilers: our Tessaly
// in-process and Kannel's wmlsc, the independent one, as a tool. The
// programs are the test programs of this folder (programs/NAME.wmls) and the
// compiler's corpus (corpus/NAME.wmls).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compilers_rows.h"

namespace wc {

enum class Compiler { Tessaly, Kannel };
const char* CompilerName(Compiler compiler);
constexpr Compiler kCompilers[] = {Compiler::Tessaly, Compiler::Kannel};

// "programs/operators" or "corpus/basics": the source text; empty when
// there is no such program.
std::string ProgramSource(const std::string& program);
// Every program of both folders, "programs/..." first, each sorted by name.
std::vector<std::string> AllPrograms();

// The unit of the source; empty with `*error` set when the compiler refuses
// it or cannot be run.
std::vector<std::uint8_t> Compile(Compiler compiler, const std::string& source, std::string* error);
// The same for a program, kept for the run (each program is compiled once
// by each compiler).
const std::vector<std::uint8_t>& CompileProgram(Compiler compiler, const std::string& program, std::string* error);

// ---- Running the units ----

// The URL a program's unit is loaded from.
std::string UnitUrl(const std::string& program);

// Reads the unit into the script context and runs the verifier over it, as
// a script start would: "" when both accept it, else what refused it. The
// context's unit is freed again.
std::string ReadAndVerify(const std::vector<std::uint8_t>& unit, const std::string& url);

struct CallResult {
    std::string result;    // as the rows write it
    std::string requests;  // as the rows write them
    std::string problem;   // a run the row does not fit (answers missing or left over, a script that hangs)
    int continues = 0;     // time slices after the first
};

// Runs the row's call on the program's unit written by `compiler`, the
// script handler and the loader answered from the row (the context's loader
// client must be a test loader client); the context is reset afterwards.
CallResult RunCall(Compiler compiler, const Row& row);

}  // namespace wc
