// The folder of the layout dumps' goldens of the program that compiles this
// file (its R740_GOLDEN_DIR); layout_fixture.cpp, the same in every program,
// is compiled once.
#include "layout_fixture.h"

namespace lt {

std::string DumpFolder() { return R740_GOLDEN_DIR; }

}  // namespace lt
