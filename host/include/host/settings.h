// INI-style settings files under the user's configuration folder, and the
// registry-like store built on them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace host {

// $XDG_CONFIG_HOME/r740 (else $HOME/.config/r740); not created here.
std::string config_dir();
// $XDG_STATE_HOME/r740 (else $HOME/.local/state/r740).
std::string state_dir();
// $XDG_DATA_HOME/r740 (else $HOME/.local/share/r740).
std::string data_dir();
// Creates a folder and its parents; true when it exists afterwards.
bool make_dirs(const std::string& path);

// An INI file: [section] lines, key=value lines, ';' or '#' comments.
// Section and key names compare without regard to case.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string path);

    // Reads the file; false when it cannot be opened (the contents are then
    // empty).
    bool load();
    // Writes a new file beside the old one and renames it over it.
    bool save() const;

    const std::string& path() const { return path_; }
    bool has(const std::string& section, const std::string& key) const;
    std::string get(const std::string& section, const std::string& key,
                    const std::string& def = std::string()) const;
    void set(const std::string& section, const std::string& key, const std::string& value);
    // The names of the sections one level below `section`: for "A\\B" the
    // sections "A\\B\\x" and "A\\B\\x\\y" both give "x", once. The
    // order is that of the section names, without regard to case; a section
    // without sections below it gives none. A section counts from its
    // header line, with or without keys in it.
    std::vector<std::string> subsections(const std::string& section) const;

private:
    struct Less {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::string path_;
    std::map<std::string, std::map<std::string, std::string, Less>, Less> data_;
};

// The registry stand-in: values under a key path such as
// "HKCU\\Software\\Velto\\R740 SDK" live in the section of that name of
// registry.ini in config_dir(). Reads of missing values give the default.
std::string registry_read(const std::string& key, const std::string& value,
                          const std::string& def = std::string());
bool registry_write(const std::string& key, const std::string& value, const std::string& text);
// The names of the subkeys of `key` (see IniFile::subsections); none when the
// key has none or does not exist.
std::vector<std::string> registry_subkeys(const std::string& key);

}  // namespace host
