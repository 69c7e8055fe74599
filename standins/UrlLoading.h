// Stand-in for the URL and file loading: records the URLs it is given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

void SimLoadUrl(const char* url);

std::vector<std::string> SimLoadUrlCalls();
void SimLoadUrlResetForTest();

// Encodes a header text into WSP binary headers; false when it cannot. The
// stand-in copies the text's bytes.
bool SimHeadersEncode(const char* text, std::size_t length, std::vector<unsigned char>* encoded);
