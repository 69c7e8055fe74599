// The markup library's fuzz inputs, shared by the libFuzzer targets and the
// replay of their seed corpora in every build: the tiny DOM parse of any
// bytes, and the conversion of any text in each of the four encodings, each
// followed by a DOM walk that reads every tag name, attribute, text and
// processing instruction.
#pragma once

#include <cstddef>
#include <cstdint>

void cxml_fuzz_tinydom(const std::uint8_t* data, std::size_t size);
// The first byte picks the encoding (3, 4, 106, 1000) and the language
// (XHTML or WML); the rest is the text.
void cxml_fuzz_htmlp(const std::uint8_t* data, std::size_t size);
