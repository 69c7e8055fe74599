// The tools of the converters' test files as the program that compiles this
// file found them (its R740_PBMTOWBMP and R740_DEBIAN_PYTHON); conv_files.cpp,
// the same in every program, is compiled once.
#include "conv_files.h"

namespace conv_files {

const char* pbmtowbmp_path() { return R740_PBMTOWBMP; }
const char* debian_python_path() { return R740_DEBIAN_PYTHON; }

}  // namespace conv_files
