#include "JamJad.h"

#include <cstring>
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

bool jam_jad_get_attribute_text(const char* text, std::uint32_t length, const char* name, char* out,
                                std::uint32_t size) {
    const std::string jad(text, length);
    const std::string key = std::string(name) + ":";
    std::size_t at = 0;
    while (at < jad.size()) {
        std::size_t end = jad.find('\n', at);
        if (end == std::string::npos) end = jad.size();
        std::string line = jad.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, key.size(), key) == 0) {
            std::size_t v = key.size();
            while (v < line.size() && line[v] == ' ') ++v;
            const std::string value = line.substr(v);
            if (size == 0 || value.size() >= size) return false;
            std::memcpy(out, value.c_str(), value.size() + 1);
            return true;
        }
        at = end + 1;
    }
    return false;
}

std::vector<JamJadFromJar> jam_jad_from_jar_requests() {
    std::lock_guard<std::mutex> guard(lock);
    return requests;
}
