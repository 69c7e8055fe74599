// Stand-in for the Java installer's descriptor call: a descriptor built for
// a stored archive is recorded (not made).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds a descriptor for the archive `jar` (a file id) with `jar_url`
// (UCS-2) as "MIDlet-Jar-URL" in `folder`; records the request.
void jam_jad_from_jar(std::uint32_t jar, const std::uint16_t* jar_url, std::uint32_t folder);

struct JamJadFromJar {
    std::uint32_t jar;
    std::string url;
    std::uint32_t folder;
};
std::vector<JamJadFromJar> jam_jad_from_jar_requests();
