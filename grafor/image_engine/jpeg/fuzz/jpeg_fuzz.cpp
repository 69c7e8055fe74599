// libFuzzer target: arbitrary bytes through the JPEG header parser and the
// decoder stage.
#include "jpeg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return jpeg_fuzz_one(data, size); }
