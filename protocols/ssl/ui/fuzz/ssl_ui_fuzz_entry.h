// The fuzz entry of the certificate UI: question bytes as the application
// takes them (ssl_ui_fuzz_main.cpp for libFuzzer; the seeds are replayed by
// ssl_ui_tests).
#pragma once

#include <cstddef>
#include <cstdint>

struct CertObject;

// Reads the bytes as an SSL_USER_INTERACTION_NEEDED_NTF and, for a question
// it would ask, builds the texts it would show: a certificate question's
// question and details (with `certificate`, which may be null, in place of
// the reference the bytes carry; the reference bytes are never followed).
// 0 for a question asked, 1 for one dropped.
std::uint8_t ssl_ui_ntf_fuzz_one(const std::uint8_t* data, std::size_t size, CertObject* certificate);
