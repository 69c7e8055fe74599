// The calls logged by the stand-ins of the alarm scheduling's and the write
// requests' operations (cldr_server_stub_*.cpp), when the program has them.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string>& cldr_stub_calls() {
    static std::vector<std::string> calls;
    return calls;
}
