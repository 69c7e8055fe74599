// The examples of RFC 3986 section 5.4 against the base "http://a/b/c/d;p?q",
// with the results the phone's URL resolvers give. Both follow RFC 2396: a
// query-only reference keeps the directory, excess ".." fails, "/./" and
// "/../" in an absolute path stay, and the empty reference does not parse.
// A null result means the resolution fails.
#pragma once

namespace url_examples {

struct Resolution {
    const char* reference;
    const char* result;
};

inline constexpr const char* kBase = "http://a/b/c/d;p?q";

inline constexpr Resolution kRfc3986[] = {
    // Normal examples.
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/?y"},  // RFC 3986: http://a/b/c/d;p?y
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", nullptr},  // RFC 3986: the base; an empty URL does not parse
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    // Abnormal examples.
    {"../../../g", nullptr},     // RFC 3986: http://a/g
    {"../../../../g", nullptr},  // RFC 3986: http://a/g
    {"/./g", "http://a/./g"},    // RFC 3986: http://a/g
    {"/../g", "http://a/../g"},  // RFC 3986: http://a/g
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

}  // namespace url_examples
