// The engine-only side of wml_script_bench (the engine's names and the
// script proxy's may not meet in one file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs `call` of the unit on the engine alone on the running task: the
// script handler's messages taken by its test view, each pause resumed in
// place; the slices it took in `*slices`. True when it finished with success.
// The handler's messages go to the dispatch table again afterwards.
bool WmlScriptBenchEngineRun(const std::vector<std::uint8_t>& unit, const std::string& call, std::int64_t* slices);
// The handler's messages go to the dispatch table (the test view takes them
// from the program's start).
void WmlScriptBenchMessagesOn();
