// Test material for the DRM readers: a real JPEG made by libjpeg whose
// comment segment holds "--x" lines and CR LF, and DRM messages built from
// it by Python's email package.
#pragma once

#include <cstdint>
#include <string>

namespace drm_test {

// A JPEG of noise (`seed`) with a comment segment holding
// "\r\n--x\r\n--==x\r\n--" between other bytes; empty when libjpeg fails.
std::string MakeJpeg(unsigned seed, int width, int height);

// `count` bytes of seeded noise.
std::string Noise(unsigned seed, std::size_t count);

// A message body as the email package writes it: a binary image/jpeg part
// with the JPEG and the Content-ID "<picture@drm.test>", then a base64
// application/octet-stream part with `data`. `ok` false when Python did
// not run.
struct PyMessage {
    bool ok = false;
    std::string boundary;
    std::string body;
};
PyMessage BuildWithEmail(const std::string& jpeg, const std::string& data);

// The output of a python3 program given on its standard input; `ok` false
// when it did not exit with 0.
std::string RunPython(const std::string& program, bool* ok);

}  // namespace drm_test
