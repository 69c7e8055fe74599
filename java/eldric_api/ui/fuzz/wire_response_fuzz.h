// The wire mode's HTTP response reader over arbitrary bytes, run in a VM of
// the class image (one VM for the process, its harness thread resumed for
// every input): a response read to the end of its body or an IOException,
// never another exception, a fatal error or a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvm {
struct ClassImage;
// The harness class (WireHarness.java), made at build time.
const ClassImage& wire_harness_image();
}  // namespace kvm

namespace eldric_ui {

// 1 (read to its end) or 2 (an IOException).
int wire_response_fuzz_one(const std::uint8_t* data, std::size_t size);
// Ends the process's VM (so that another can live).
void wire_response_fuzz_end();

}  // namespace eldric_ui
