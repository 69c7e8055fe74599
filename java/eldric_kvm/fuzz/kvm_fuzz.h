// The VM's fuzz entries, shared by the libFuzzer targets and the seed replay
// test of every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Arbitrary bytes as a class file: read, and when they read, loaded and
// verified by a VM of the image (in the image's place when the class has
// the name of one of its classes). Returns 0 unread, 1 refused, 2 verified.
int kvm_class_fuzz_one(const std::uint8_t* data, std::size_t size);

// The code, handlers and stack map of the template's method run0(IJ)I,
// mutated: the class is verified and, when accepted, run0 runs under a
// step limit. Input: u1 max_stack, u1 max_locals, u2 code length, the code,
// u1 handler count, 8 bytes each, u2 map length, the StackMapTable's
// contents. Returns 0 unread, 1 refused, 2 returned, 3 threw, 4 stopped at
// the limit.
int kvm_code_fuzz_one(const std::uint8_t* data, std::size_t size);

// Arbitrary bytes as a JAR image: located, and every entry of its central
// directory read (stored or inflated, CRC checked). Returns 0 not located,
// 1 located with no entry read, 2 some entry read.
int kvm_jar_fuzz_one(const std::uint8_t* data, std::size_t size);

// Arbitrary bytes (at most 65538 used) read by DataInputStream.readUTF, by
// the UTF-8 reader and as a UTF-8 String, in one VM kept for the process.
// Each gives a text or an IOException; anything else (another exception, a
// fatal error) fails an assertion. Returns Utf8Harness.run's code.
int kvm_utf8_fuzz_one(const std::uint8_t* data, std::size_t size);
// Ends the UTF-8 target's VM (before another VM of the process starts).
void kvm_utf8_fuzz_end();

// The template's methods run1 to run11 in the code target's input form.
std::vector<std::vector<std::uint8_t>> kvm_code_fuzz_seeds();

#include "kvm.h"

namespace kvm {

// The compiled FuzzTemplate classes (made at build time).
const ClassImage& fuzz_template_image();
// The compiled Utf8Harness.
const ClassImage& utf8_harness_image();

}  // namespace kvm
