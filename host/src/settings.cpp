/*
 * Finds the per-user folders and keeps INI text as a map from section to keys, on which the
 * registry functions are built. Each registry call holds one process-wide mutex and loads
 * registry.ini afresh, so nothing is cached between calls. A write changes one value in the loaded
 * map and saves the whole file again, which drops comment lines and puts sections and keys in the
 * map's order.
 */
#include "host/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <strings.h>

namespace host {

namespace {

// A variable that is unset, empty or not an absolute path is passed over. With HOME=/home/u and no
// XDG_CONFIG_HOME, config_dir() gives /home/u/.config/r740.
std::string xdg_dir(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    std::string base;
    if (v && *v == '/') {
        base = v;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/" + fallback;
    }
    return base + "/r740";
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::mutex g_registry_mutex;

// Byte for byte without regard to ASCII case, NUL bytes included.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for negative values other than EOF, which a plain
        // char above 127 can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

std::string config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::string state_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }
std::string data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

bool make_dirs(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting at pos + 1 steps over a leading slash: "/a/b" first makes "/a", then find gives
        // npos and substr takes the whole "/a/b", which ends the loop.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // mkdir also gives EEXIST for a plain file of that name, so this check decides whether the
    // path really is a folder.
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names that differ in case alone share one map entry, which keeps the spelling it was first
// given; a later set changes just the value.
bool IniFile::Less::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

bool IniFile::load() {
    data_.clear();
    std::ifstream in(path_);
    if (!in) return false;
    std::string line;
    // Settings before the first header go to the section with the empty name, which save writes as
    // "[]" and load reads back as the same section.
    std::string section;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            const auto close = t.find(']');
            if (close != std::string::npos) {
                section = trim(t.substr(1, close - 1));
                // A section exists from its header on, as a key without
                // values does in a registry.
                data_[section];
            }
            continue;
        }
        const auto eq = t.find('=');
        if (eq == std::string::npos) continue;  // not a setting: ignored
        // The first '=' divides the line, so "a=b=c" stores "b=c" under "a". When a key is
        // repeated, the last value wins.
        data_[section][trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
    return true;
}

bool IniFile::save() const {
    if (path_.empty()) return false;
    const auto slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) make_dirs(path_.substr(0, slash));
    // The new text goes to a file in the same folder, because rename can replace the old one in a
    // single step only within one file system.
    const std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        for (const auto& [section, keys] : data_) {
            out << '[' << section << "]\n";
            for (const auto& [key, value] : keys) out << key << '=' << value << '\n';
            out << '\n';
        }
        // Flushing brings write errors such as a full disk into the stream's state while the old
        // file is still untouched. The block then closes the stream before the rename.
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool IniFile::has(const std::string& section, const std::string& key) const {
    auto s = data_.find(section);
    return s != data_.end() && s->second.count(key) != 0;
}

std::string IniFile::get(const std::string& section, const std::string& key,
                         const std::string& def) const {
    auto s = data_.find(section);
    if (s == data_.end()) return def;
    auto k = s->second.find(key);
    return k == s->second.end() ? def : k->second;
}

void IniFile::set(const std::string& section, const std::string& key, const std::string& value) {
    // One line per value: a line break would split it on the next load.
    std::string clean;
    for (char c : value) clean += (c == '\n' || c == '\r') ? ' ' : c;
    data_[section][key] = clean;
}

std::vector<std::string> IniFile::subsections(const std::string& section) const {
    const std::string prefix = section + "\\";
    std::vector<std::string> names;
    // Every section is looked at: a name may hold a NUL byte, after which
    // the map's order does not look.
    for (const auto& section_keys : data_) {
        const std::string& name = section_keys.first;
        if (name.size() < prefix.size() || !SameIgnoringCase(name.substr(0, prefix.size()), prefix)) continue;
        // For section "A\B" the prefix is 4 long; in "A\B\x\y" the next backslash is at 5, so one
        // character, "x", is taken. Without a further backslash the count is huge and substr stops
        // at the end of the name.
        const std::string child = name.substr(prefix.size(), name.find('\\', prefix.size()) - prefix.size());
        if (child.empty()) continue;
        bool known = false;
        for (const std::string& n : names) known = known || SameIgnoringCase(n, child);
        if (!known) names.push_back(child);
    }
    return names;
}

std::string registry_read(const std::string& key, const std::string& value,
                          const std::string& def) {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    IniFile ini(config_dir() + "/registry.ini");
    if (!ini.load()) return def;
    return ini.has(key, value) ? ini.get(key, value) : def;
}

bool registry_write(const std::string& key, const std::string& value, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    IniFile ini(config_dir() + "/registry.ini");
    // A missing file is no failure here: the map stays empty, and save creates the file along with
    // its folder.
    ini.load();
    ini.set(key, value, text);
    return ini.save();
}

std::vector<std::string> registry_subkeys(const std::string& key) {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    IniFile ini(config_dir() + "/registry.ini");
    if (!ini.load()) return {};
    return ini.subsections(key);
}

}  // namespace host
