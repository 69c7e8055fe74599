// GoogleTest's printers of UTF-8 strings. The installed GoogleTest library is
// built without char8_t, while its header declares these printers whenever
// the compiler has char8_t (C++20), and calls them from inline functions. The
// tests' precompiled header emits its inline functions once for every test
// program (r740_test_pch_code), these callers too, so the printers must be
// there; no test prints such a string (a program that did would not have
// linked before). They print one as GoogleTest prints a narrow string, and
// are weak: a GoogleTest library that has its own takes precedence.
#include <gtest/gtest.h>

#include <string>

namespace testing::internal {

__attribute__((weak)) void PrintTo(const char8_t* s, ::std::ostream* os) {
    PrintTo(reinterpret_cast<const char*>(s), os);
}

__attribute__((weak)) void PrintU8StringTo(const ::std::u8string& s, ::std::ostream* os) {
    PrintStringTo(::std::string(s.begin(), s.end()), os);
}

}  // namespace testing::internal
