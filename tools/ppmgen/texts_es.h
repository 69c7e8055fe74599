// The American Spanish texts of the language pack.
#pragma once

#include <string>
#include <vector>

namespace ppmgen {

// Texts by text id, as english_texts() gives them, with ours in Spanish.
std::vector<std::u16string> spanish_texts();

}  // namespace ppmgen
