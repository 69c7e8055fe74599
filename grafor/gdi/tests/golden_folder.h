// The golden folder of a program's golden pictures: golden_folder.cpp,
// compiled in each program with the program's R740_GOLDEN_DIR.
#pragma once

#include <string>

namespace golden {

std::string GoldenFolder();

}  // namespace golden
