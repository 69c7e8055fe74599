// The golden folder of the program that compiles this file (its
// R740_GOLDEN_DIR); golden.cpp, the same in every program, is compiled once.
#include "golden_folder.h"

namespace golden {

std::string GoldenFolder() { return R740_GOLDEN_DIR; }

}  // namespace golden
