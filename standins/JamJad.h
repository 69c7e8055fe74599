// Stand-in for the Java installer's descriptor calls: a descriptor built for
// a stored archive is recorded (not made), and an attribute of descriptor
// text is read as "Name: value" lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds a descriptor for the archive `jar` (a file id) with `jar_url`
// (UCS-2) as "MIDlet-Jar-URL" in `folder`; records the request.
void jam_jad_from_jar(std::uint32_t jar, const std::uint16_t* jar_url, std::uint32_t folder);
// The value of `name` in the descriptor text (`length` bytes) copied into
// `out` (`size` bytes); false when the descriptor has none.
bool jam_jad_get_attribute_text(const char* text, std::uint32_t length, const char* name, char* out,
                                std::uint32_t size);

struct JamJadFromJar {
    std::uint32_t jar;
    std::string url;
    std::uint32_t folder;
};
std::vector<JamJadFromJar> jam_jad_from_jar_requests();
