/*
 * Builds Java suites on the host and places them in the phone's file system, then reads results
 * back in a form tests can compare. The JAR and PNG makers run Python through the shell in a
 * scratch folder and return the finished file as bytes. Descriptor needs the JAR's size, so a test
 * makes the JAR first, then the descriptor, and hands both to StoreSuite. A failed command or file
 * creation is recorded as a gtest expectation and the helper carries on.
 */
#include "java_explorer_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include "fs.h"
#include "jam_jad.h"
#include "os_mem.h"
#include "text.h"

namespace explorer_test {

namespace {

// A folder of its own under /tmp, removed with its files at the end.
struct Scratch {
    std::string path;
    explicit Scratch(const char* stem) {
        std::string name = std::string("/tmp/") + stem + "_XXXXXX";
        // mkdtemp fills in the X characters in place. On failure path stays empty, which the
        // callers test and the destructor uses to skip the removal.
        if (const char* made = ::mkdtemp(name.data())) path = made;
    }
    ~Scratch() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

// A file that can't be opened gives empty bytes, so a failed Python run ends in an empty result.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

fs_entry EntryOf(const std::string& name, std::uint32_t type) {
    fs_entry e{};
    // A longer name is cut at FS_NAME_UNITS. The cast keeps bytes above 0x7F from being
    // sign-extended.
    for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = type;
    return e;
}

}  // namespace

Bytes MakeJar(const std::string& manifest, const std::vector<std::pair<std::string, Bytes>>& entries) {
    Scratch dir("explorer_jar");
    if (dir.path.empty()) return {};
    WriteFile(dir.path + "/m.mf", BytesOf(manifest));
    // The arguments are the JAR's path, then pairs of archive name and source file; the script
    // walks the pairs from argv[2] in steps of two. With one extra entry argv has six elements and
    // the pairs start at 2 and 4.
    std::string args = "'" + dir.path + "/s.jar' 'META-INF/MANIFEST.MF' '" + dir.path + "/m.mf'";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Numbered source names let an archive name contain slashes without needing subfolders
        // here.
        const std::string file = dir.path + "/e" + std::to_string(i);
        WriteFile(file, entries[i].second);
        args += " '" + entries[i].first + "' '" + file + "'";
    }
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "for i in range(2, len(sys.argv), 2): z.write(sys.argv[i + 1], sys.argv[i])\n"
        "z.close()\" " + args;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The bytes are read before dir's destructor removes the folder.
    return ReadFile(dir.path + "/s.jar");
}

// Both sides must be at least 1, since pixel (0, 0) is written.
Bytes MakePng(int w, int h) {
    Scratch dir("explorer_png");
    if (dir.path.empty()) return {};
    const std::string cmd = "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\n"
                            "im = Image.new('RGBA', (" + std::to_string(w) + ", " + std::to_string(h) +
                            "), (255, 0, 0, 255))\nim.putpixel((0, 0), (0, 0, 0, 0))\nim.save(sys.argv[1])\" '" +
                            dir.path + "/i.png'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadFile(dir.path + "/i.png");
}

// Lines in extra need their own line ends, and further MIDlets number from MIDlet-2.
std::string Manifest(const std::string& name, const std::string& extra) {
    return "Manifest-Version: 1.0\r\nMIDlet-Name: " + name + "\r\nMIDlet-Version: 1.0.1\r\nMIDlet-Vendor: Tester\r\n"
           "MIDlet-1: " + name + ", , Main\r\nMicroEdition-Profile: MIDP-1.0\r\n"
           "MicroEdition-Configuration: CLDC-1.0\r\n" + extra;
}

std::string Descriptor(const std::string& name, std::size_t jarSize, const std::string& extra) {
    return "MIDlet-Name: " + name + "\r\nMIDlet-Version: 1.0.1\r\nMIDlet-Vendor: Tester\r\n"
           "MIDlet-Jar-URL: s.jar\r\nMIDlet-Jar-Size: " + std::to_string(jarSize) + "\r\nMIDlet-1: " + name +
           ", , Main\r\n" + extra;
}

std::uint32_t StoreSuite(std::uint32_t parent, const std::string& name, const Bytes* jad, const Bytes* jar) {
    fs_entry folder = EntryOf(name, FS_TYPE_FOLDER);
    fs_id id = FS_NO_FILE;
    if (fs_folder_create(&id, parent, &folder) != FS_OK) return FS_NO_FILE;
    auto add = [id](const char* file, std::uint32_t type, const Bytes* data) {
        // Null leaves the file out, while empty data still creates one of size 0.
        if (!data) return;
        void* copy = nullptr;
        if (!data->empty()) {
            copy = os_block_alloc(static_cast<std::uint32_t>(data->size()));
            std::memcpy(copy, data->data(), data->size());
        }
        fs_entry e = EntryOf(file, type);
        fs_id made = FS_NO_FILE;
        EXPECT_EQ(fs_file_create(&made, id, &e, static_cast<std::uint32_t>(data->size()), copy), FS_OK);
    };
    add("Jad", FS_TYPE_JAD, jad);
    add("Jar", FS_TYPE_JAR, jar);
    return id;
}

void ClearFolder(std::uint32_t folder) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list_sorted(folder, FS_SORT_NAME_UP, nullptr, &count, &ids) != FS_OK || !ids) return;
    // The ids were all collected beforehand, so deleting doesn't disturb the walk.
    for (std::uint32_t i = 0; i < count; ++i) fs_entry_delete(ids[i]);
    fs_free(ids);
}

Bytes HeaderOf(std::uint32_t file) {
    int status = 0;
    // The status is not looked at: any null result reads as no header.
    std::uint8_t* h = java_header_read(file, &status);
    if (!h) return {};
    Bytes out(h, h + JAVA_HEADER_BYTES);
    os_block_dealloc(h);
    return out;
}

std::u16string TextOf(const void* text) {
    if (!text) return u"";
    const auto* t = static_cast<const ucs2_char*>(text);
    // A text id is a pointer counted from TEXT_ID(0), not readable text, so this range is tested
    // before any character is read. TEXT_ID(0) + 738 gives "#738".
    if (t >= TEXT_ID(0) && t < TEXT_ID(0) + text_id_table.size()) {
        std::u16string s = u"#";
        for (char c : std::to_string(t - TEXT_ID(0))) s += static_cast<char16_t>(c);
        return s;
    }
    return std::u16string(reinterpret_cast<const char16_t*>(t));
}

}  // namespace explorer_test
