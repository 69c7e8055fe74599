// The settings file reader under arbitrary file contents.
#include "settings_fuzz_entry.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "host/settings.h"

namespace {

void Check(bool ok) {
    // Aborting makes a wrong result a crash that the fuzzer records, and unlike assert it also
    // works in builds with NDEBUG.
    if (!ok) std::abort();
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    // A non-blank character is known to exist by now, so the search from the end cannot fail.
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// NUL bytes included.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter for bytes above 0x7F: tolower on a negative char is undefined.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Bounds the work of one input.
constexpr std::size_t kMaxNames = 32;

}  // namespace

int settings_ini_fuzz_one(const std::string& path, const std::uint8_t* data, std::size_t size) {
    {
        // The inner block closes the stream, so the bytes are in the file before the reader opens
        // it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // A failed write says nothing about the reader, so the input is passed over.
        if (!out) return 0;
    }
    // Names as the input gives them: section headers with their parts, and
    // the keys of key lines.
    std::vector<std::string> sections{std::string()}, keys;
    // Built with an explicit size, so NUL bytes do not cut the text short.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline; start then moves past the size and the loop ends.
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            const auto close = line.find(']');
            if (close == std::string::npos) continue;
            const std::string name = Trim(line.substr(1, close - 1));
            // A header [a\b\c] adds a, then a\b, and the full name after the loop.
            for (std::size_t cut = name.find('\\'); cut != std::string::npos && sections.size() < kMaxNames;
                 cut = name.find('\\', cut + 1))
                sections.push_back(name.substr(0, cut));
            if (sections.size() < kMaxNames) sections.push_back(name);
        } else if (const auto eq = line.find('='); eq != std::string::npos && keys.size() < kMaxNames) {
            keys.push_back(Trim(line.substr(0, eq)));
        }
    }

    host::IniFile ini(path);
    Check(ini.load());
    for (const std::string& section : sections) {
        const std::vector<std::string> names = ini.subsections(section);
        for (std::size_t i = 0; i < names.size(); ++i) {
            Check(!names[i].empty());
            Check(names[i].find('\\') == std::string::npos);
            // Compared with the earlier names only, which still covers each pair once; names that
            // differ just in case count as duplicates.
            for (std::size_t j = 0; j < i; ++j) Check(!SameIgnoringCase(names[i], names[j]));
        }
    }

    // Saved over the input and read again: the same subsections and values.
    Check(ini.save());
    host::IniFile again(path);
    Check(again.load());
    for (const std::string& section : sections) {
        // The first reader's answers are the reference, so this finds whatever saving lost or
        // changed, not how the original text was understood.
        Check(again.subsections(section) == ini.subsections(section));
        for (const std::string& key : keys) {
            Check(again.has(section, key) == ini.has(section, key));
            Check(again.get(section, key) == ini.get(section, key));
        }
    }
    return 0;
}
