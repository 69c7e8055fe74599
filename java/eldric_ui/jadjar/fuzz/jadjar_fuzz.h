// The fuzz entries of the JAD and JAR utilities, also replayed over their
// seeds in java_jadjar_tests.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as a JAR in a folder of the RAM drive, given a descriptor;
// 1 when one was made. On the file services already started: by the fuzz
// entry once for its process (jam_jad_from_jar_fuzz_main.cpp), by the
// test around its replay.
int jam_jad_from_jar_fuzz_one(const std::uint8_t* data, std::size_t size);
// The bytes as two UCS-2 texts (split at the first 0x0000 unit, else in
// half) compared both ways: -1 when the order is not reversed by swapping
// them or a text is not equal to itself, else 0 or 1.
int jam_version_compare_fuzz_one(const std::uint8_t* data, std::size_t size);
// The bytes as a base and a URL (split as above) resolved: -1 when a result
// is not the base's directory part followed by the URL, else 0 or 1.
int jam_url_resolve_fuzz_one(const std::uint8_t* data, std::size_t size);
