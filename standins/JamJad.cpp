/*
 * Keeps a mutex-guarded list of the requested descriptors in call order, with each URL narrowed to
 * 8 bits and a null URL stored as an empty string.
 */
#include "JamJad.h"

#include <mutex>

namespace {
std::mutex lock;
std::vector<JamJadFromJar> requests;
}  // namespace

void jam_jad_from_jar(std::uint32_t jar, const std::uint16_t* jar_url, std::uint32_t folder) {
    std::string url;
    for (const std::uint16_t* p = jar_url; p && *p; ++p) url += static_cast<char>(*p);
    std::lock_guard<std::mutex> guard(lock);
    requests.push_back({jar, url, folder});
}

std::vector<JamJadFromJar> jam_jad_from_jar_requests() {
    std::lock_guard<std::mutex> guard(lock);
    return requests;
}
