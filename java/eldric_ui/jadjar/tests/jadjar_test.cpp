// The JAD and JAR utilities on the file services started on a fresh data
// folder: descriptors made for archives written by Python's zipfile, checked
// by the application manager's descriptor and archive checks; version texts,
// URLs and texts compared in tables; the fuzz targets' seeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fs.h"
#include "fs_test_folder.h"
#include "jadjar_fuzz.h"
#include "jam_jad.h"
#include "jam_jadjar.h"
#include "jam_test_support.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "pmm_test_folder.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using jam_test::FileBytes;
using jam_test::RunCommand;

std::u16string U(const std::uint16_t* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}
const std::uint16_t* W(const std::u16string& s) { return reinterpret_cast<const std::uint16_t*>(s.c_str()); }
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Takes a returned text: its contents, "(null)" for none.
std::u16string Take(std::uint16_t* p) {
    const std::u16string out = p ? U(p) : u"(null)";
    os_block_dealloc(p);
    return out;
}

class JadJar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pmm_test_start());
        fs_content_preload();
        work_ = folder_.path + "/work";
        std::filesystem::create_directories(work_);
        folder_id_ = Folder(FS_TEMP_MEMORY, "suite");
    }
    void TearDown() override {
        fs_stop();
        pmm_stop();
    }

    // A ZIP archive written by Python's zipfile: the manifest (none for a
    // null one) and a class entry.
    Bytes Zip(const char* manifest) {
        const std::string n = std::to_string(++made_);
        const std::string path = work_ + "/a" + n + ".jar";
        std::string py = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
        if (manifest) {
            std::ofstream(work_ + "/m" + n) << manifest;
            py += "z.write(sys.argv[2],'META-INF/MANIFEST.MF')\n";
        }
        py += "z.writestr('game/Play.class',b'\\xca\\xfe\\xba\\xbe'*40)\nz.close()\n";
        std::ofstream(work_ + "/make.py") << py;
        EXPECT_EQ(RunCommand("python3 " + work_ + "/make.py " + path + " " + work_ + "/m" + n), "");
        return FileBytes(path);
    }
    static fs_id Folder(fs_id parent, const char* name) {
        fs_entry e{};
        for (std::size_t i = 0; name[i]; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = FS_TYPE_FOLDER;
        fs_id id = FS_NO_FILE;
        EXPECT_EQ(fs_folder_create(&id, parent, &e), FS_OK);
        return id;
    }
    static fs_id File(fs_id folder, const std::string& name, std::uint32_t type, const Bytes& data) {
        fs_entry e{};
        for (std::size_t i = 0; i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = type;
        void* copy = os_block_alloc(static_cast<std::uint32_t>(data.size() + 1));
        if (!data.empty()) std::memcpy(copy, data.data(), data.size());
        fs_id id = FS_NO_FILE;
        EXPECT_EQ(fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()), copy), FS_OK);
        return id;
    }
    static fs_id Jad(fs_id folder, const std::string& text) { return File(folder, "d.jad", JAM_FILE_JAD, Bytes(text.begin(), text.end())); }
    static std::u16string Name(fs_id id) {
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK) return u"(none)";
        fs_entry e{};
        std::memcpy(&e, block, sizeof e);
        fs_free(block);
        std::u16string out;
        for (unsigned i = 0; i < FS_NAME_UNITS && e.name[i]; ++i) out += static_cast<char16_t>(e.name[i]);
        return out;
    }
    static std::u16string Attribute(fs_id jad, const char* name) {
        int status = -1;
        return Take(jam_jad_fetch_attribute(JAM_FILE_JAD, jad, name, 0, 0, &status));
    }

    PmmTestFolder folder_;
    std::string work_;
    fs_id folder_id_ = FS_NO_FILE;
    int made_ = 0;
};

const char* const kManifest =
    "Manifest-Version: 1.0\n"
    "MIDlet-Name: Game\n"
    "MIDlet-Version: 1.0.1\n"
    "MIDlet-Vendor: Velto\n"
    "MIDlet-1: Play, /play.png, game.Play\n";

// ---- Descriptors made for archives ----

TEST_F(JadJar, ADescriptorMadeForAnArchivePassesBothChecks) {
    const Bytes zip = Zip(kManifest);
    const fs_id jar = File(folder_id_, "game.jar", JAM_FILE_JAR, zip);
    std::uint32_t jad = FS_NO_FILE;
    ASSERT_EQ(jam_jad_from_jar(jar, folder_id_, W(u"http://host/dir/game.jar"), &jad), JAM_JAD_MADE);
    EXPECT_EQ(Name(jad), u"Game.jad");
    EXPECT_EQ(Attribute(jad, "MIDlet-Jar-URL"), u"http://host/dir/game.jar");
    EXPECT_EQ(Attribute(jad, "MIDlet-Jar-Size"), Ascii(std::to_string(zip.size())));
    EXPECT_EQ(Attribute(jad, "MIDlet-1"), u"Play, /play.png, game.Play");
    EXPECT_EQ(Attribute(jad, "MIDlet-Version"), u"1.0.1");
    EXPECT_EQ(jam_jad_validate(jad, nullptr), JAM_JAD_VALID);
    EXPECT_EQ(jam_jar_validate(jad, jar, nullptr), JAM_JAR_VALID);
}

TEST_F(JadJar, TheDescriptorsNameUrlAndSize) {
    const struct Case {
        const char* what;
        std::string manifest;
        const char16_t* url;  // null: none given
        std::u16string name;
        std::u16string jar_url;
    } cases[] = {
        {"94 units get .jad", "MIDlet-Name: " + std::string(94, 'n') + "\n", u"u.jar", Ascii(std::string(94, 'n') + ".jad"), u"u.jar"},
        {"95 units do not", "MIDlet-Name: " + std::string(95, 'n') + "\n", u"u.jar", Ascii(std::string(95, 'n')), u"u.jar"},
        {"96 units do not", "MIDlet-Name: " + std::string(96, 'n') + "\n", u"u.jar", Ascii(std::string(96, 'n')), u"u.jar"},
        {"a long name is cut to 99", "MIDlet-Name: " + std::string(130, 'n') + "\n", u"u.jar", Ascii(std::string(99, 'n')), u"u.jar"},
        {"no name", "MIDlet-Vendor: V\n", u"u.jar", u"djad.jad", u"u.jar"},
        {"no URL given", "MIDlet-Name: G\n", nullptr, u"G.jad", u"dummy.jar"},
        {"the manifest's URL stays", "MIDlet-Name: G\nMIDlet-Jar-URL: own.jar\n", u"u.jar", u"G.jad", u"own.jar"},
    };
    for (const Case& c : cases) {
        const fs_id folder = Folder(FS_TEMP_MEMORY, "case");
        const Bytes zip = Zip(c.manifest.c_str());
        const fs_id jar = File(folder, "x.jar", JAM_FILE_JAR, zip);
        std::uint32_t jad = FS_NO_FILE;
        const std::u16string url = c.url ? c.url : u"";
        ASSERT_EQ(jam_jad_from_jar(jar, folder, c.url ? W(url) : nullptr, &jad), JAM_JAD_MADE) << c.what;
        EXPECT_EQ(Name(jad), c.name) << c.what;
        EXPECT_EQ(Attribute(jad, "MIDlet-Jar-URL"), c.jar_url) << c.what;
        EXPECT_EQ(Attribute(jad, "MIDlet-Jar-Size"), Ascii(std::to_string(zip.size()))) << c.what;
        EXPECT_EQ(fs_entry_delete(folder), FS_OK);
    }
    // The archive's size wins over a size the manifest gives.
    const Bytes zip = Zip("MIDlet-Name: S\nMIDlet-Jar-Size: 1\n");
    const fs_id jar = File(folder_id_, "s.jar", JAM_FILE_JAR, zip);
    std::uint32_t jad = FS_NO_FILE;
    ASSERT_EQ(jam_jad_from_jar(jar, folder_id_, nullptr, &jad), JAM_JAD_MADE);
    EXPECT_EQ(Attribute(jad, "MIDlet-Jar-Size"), Ascii(std::to_string(zip.size())));
}

TEST_F(JadJar, NoManifestOrNoRoomGivesNoDescriptor) {
    const fs_id jar = File(folder_id_, "game.jar", JAM_FILE_JAR, Zip(kManifest));
    const fs_id bare = File(folder_id_, "bare.jar", JAM_FILE_JAR, Zip(nullptr));
    const fs_id junk = File(folder_id_, "junk.jar", JAM_FILE_JAR, Bytes{'P', 'K', 3, 4, 0, 0});
    const fs_id text = File(folder_id_, "text.jad", JAM_FILE_JAD, Zip(kManifest));
    const struct {
        const char* what;
        fs_id jar;
        fs_id folder;
        int result;
    } cases[] = {
        {"no manifest entry", bare, folder_id_, JAM_JAD_NO_MANIFEST},
        {"not a ZIP file", junk, folder_id_, JAM_JAD_NO_MANIFEST},
        {"not of the archive type", text, folder_id_, JAM_JAD_NO_MANIFEST},
        {"no file", JAM_NO_SUITE, folder_id_, JAM_JAD_NO_MANIFEST},
        {"no such folder", jar, 0x10123, JAM_JAD_NOT_CREATED},
        {"a file for a folder", jar, jar, JAM_JAD_NOT_CREATED},
        {"made", jar, folder_id_, JAM_JAD_MADE},
        {"its name is taken", jar, folder_id_, JAM_JAD_NOT_CREATED},
    };
    for (const auto& c : cases) {
        std::uint32_t jad = 0x1234;
        EXPECT_EQ(jam_jad_from_jar(c.jar, c.folder, nullptr, &jad), c.result) << c.what;
        if (c.result != JAM_JAD_MADE) EXPECT_EQ(jad, 0x1234u) << c.what;
    }
}

// ---- The descriptor and archive checks at the edges that matter ----

std::string Descriptor(const std::string& extra, long jar_size) {
    return "MIDlet-Name: Game\nMIDlet-Vendor: Velto\nMIDlet-Jar-URL: game.jar\nMIDlet-Jar-Size: " +
           std::to_string(jar_size) + "\n" + extra;
}

TEST_F(JadJar, TheDescriptorCheckLetsTheLaterFailureWin) {
    const struct {
        const char* what;
        std::string jad;
        int result;
    } cases[] = {
        {"no name, size over the limit", "MIDlet-Vendor: V\nMIDlet-Jar-URL: u\nMIDlet-Jar-Size: 70000\n", JAM_JAD_JAR_TOO_BIG},
        {"no name, size at the limit", "MIDlet-Vendor: V\nMIDlet-Jar-URL: u\nMIDlet-Jar-Size: 65536\n", JAM_JAD_INCOMPLETE},
        {"data too big after a failure", "MIDlet-Name: N\nMIDlet-Jar-URL: u\nMIDlet-Jar-Size: 1\nMIDlet-Data-Size: 20481\n",
         JAM_JAD_INCOMPLETE},
        {"data too big alone", Descriptor("MIDlet-Data-Size: 20481\n", 1), JAM_JAD_DATA_TOO_BIG},
        {"negative data", Descriptor("MIDlet-Data-Size: -20481\n", 1), JAM_JAD_VALID},
        {"no version", Descriptor("", 1), JAM_JAD_VALID},
        {"size at the limit", Descriptor("", 65536), JAM_JAD_VALID},
        {"size one over the limit", Descriptor("", 65537), JAM_JAD_JAR_TOO_BIG},
        {"size 0", Descriptor("", 0), JAM_JAD_VALID},
        {"size -1", Descriptor("", -1), JAM_JAD_INCOMPLETE},
        {"data at the limit", Descriptor("MIDlet-Data-Size: 20480\n", 1), JAM_JAD_VALID},
        {"no vendor", "MIDlet-Name: N\nMIDlet-Jar-URL: u\nMIDlet-Jar-Size: 1\n", JAM_JAD_INCOMPLETE},
        {"no JAR URL", "MIDlet-Name: N\nMIDlet-Vendor: V\nMIDlet-Jar-Size: 1\n", JAM_JAD_INCOMPLETE},
        {"no JAR size", "MIDlet-Name: N\nMIDlet-Vendor: V\nMIDlet-Jar-URL: u\n", JAM_JAD_INCOMPLETE},
    };
    for (const auto& c : cases) {
        const fs_id jad = Jad(folder_id_, c.jad);
        EXPECT_EQ(jam_jad_validate(jad, nullptr), c.result) << c.what;
        fs_entry_delete(jad);
    }
    // 5001 bytes are refused before the table given is looked at.
    std::string big = Descriptor("", 1);
    big += "X: " + std::string(5001 - big.size() - 4, 'x') + "\n";
    ASSERT_EQ(big.size(), 5001u);
    const fs_id jad = Jad(folder_id_, big);
    int status = -1;
    JadAttributeTable* table = jam_jad_create_attribute_table(jad, 0, &status);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(jam_jad_validate(JAM_NO_SUITE, table), JAM_JAD_VALID);
    EXPECT_EQ(jam_jad_validate(jad, table), JAM_JAD_FILE_TOO_BIG);
    jam_attribute_table_free(table);
}

TEST_F(JadJar, TheArchiveCheckOrdersItsFailures) {
    const std::string base = "MIDlet-Name: Game\nMIDlet-Vendor: Velto\nMIDlet-1: Play,,game.Play\n";
    const struct {
        const char* what;
        std::string manifest;
        long size_delta;  // the descriptor's size against the archive's
        int result;
        std::string jad_extra = "";  // more descriptor lines
    } cases[] = {
        {"no version on either side", base, 0, JAM_JAR_VALID},
        {"no profile attribute", base + "MicroEdition-Configuration: cldc-1.0\n", 0, JAM_JAR_VALID},
        {"MIDP-1.0 and CLDC-1.0", base + "MicroEdition-Profile: MIDP-1.0\nMicroEdition-Configuration: CLDC-1.0\n", 0,
         JAM_JAR_VALID},
        {"MIDP-2.0 with the size wrong too", base + "MicroEdition-Profile: MIDP-2.0\n", 5, JAM_JAR_WRONG_PROFILE},
        {"MIDP-9.0", base + "MicroEdition-Profile: MIDP-9.0\n", 0, JAM_JAR_WRONG_PROFILE},
        {"CLDC-1.1", base + "MicroEdition-Configuration: CLDC-1.1\n", 0, JAM_JAR_WRONG_PROFILE},
        {"one byte more than declared", base, -1, JAM_JAR_SIZE_MISMATCH},
        {"one byte less than declared", base, 1, JAM_JAR_SIZE_MISMATCH},
        {"a version only in the archive", base + "MIDlet-Version: 1.0\n", 0, JAM_JAR_MISMATCH},
        {"another vendor", "MIDlet-Name: Game\nMIDlet-Vendor: Other\nMIDlet-1: Play,,game.Play\n", 0, JAM_JAR_MISMATCH},
        {"no name in the archive", "MIDlet-Vendor: Velto\nMIDlet-1: Play,,game.Play\n", 0, JAM_JAR_INVALID},
        {"no MIDlet-1 in the archive", "MIDlet-Name: Game\nMIDlet-Vendor: Velto\n", 0, JAM_JAR_INVALID},
        // Versions: two or three runs of digits joined by dots.
        {"version 1.0 on both sides", base + "MIDlet-Version: 1.0\n", 0, JAM_JAR_VALID, "MIDlet-Version: 1.0\n"},
        {"version 1.0.2 on both sides", base + "MIDlet-Version: 1.0.2\n", 0, JAM_JAR_VALID, "MIDlet-Version: 1.0.2\n"},
        {"version 1 on both sides", base + "MIDlet-Version: 1\n", 0, JAM_JAR_INVALID, "MIDlet-Version: 1\n"},
        {"version 1.0.2.3 on both sides", base + "MIDlet-Version: 1.0.2.3\n", 0, JAM_JAR_INVALID,
         "MIDlet-Version: 1.0.2.3\n"},
        {"version 1.0. on both sides", base + "MIDlet-Version: 1.0.\n", 0, JAM_JAR_INVALID, "MIDlet-Version: 1.0.\n"},
        {"version of words on both sides", base + "MIDlet-Version: one point oh\n", 0, JAM_JAR_INVALID,
         "MIDlet-Version: one point oh\n"},
        // Lines: headers, continued headers and empty lines only.
        {"a continued header and an empty line", "Created-By: the\n jar tool\n\n" + base, 0, JAM_JAR_VALID},
        {"a line that is no header", base + "this line is no header\n", 0, JAM_JAR_INVALID},
        {"a line without a name", base + ": a value\n", 0, JAM_JAR_INVALID},
    };
    for (const auto& c : cases) {
        const fs_id folder = Folder(FS_TEMP_MEMORY, "check");
        const Bytes zip = Zip(c.manifest.c_str());
        const fs_id jar = File(folder, "game.jar", JAM_FILE_JAR, zip);
        const fs_id jad = Jad(folder, Descriptor(c.jad_extra, static_cast<long>(zip.size()) + c.size_delta));
        EXPECT_EQ(jam_jar_validate(jad, jar, nullptr), c.result) << c.what;
        EXPECT_EQ(fs_entry_delete(folder), FS_OK);
    }
}

// ---- Versions, URLs, texts ----

TEST(JadJarTexts, VersionsCompare) {
    const struct {
        std::u16string a, b;
        int sign;
    } cases[] = {
        // Digit runs are numbers also after a '.' (a newer suite is newer).
        {u"1.0.10", u"1.0.9", 1},
        {u"1.0.01", u"1.0.1", 0},
        {u"1.99999999999999999999", u"1.100000000000000000000", -1},
        {u"2.0", u"10.0", -1},
        {u"1.0", u"1.0a", -1},
        {u"1.0A", u"1.0a", 0},
        {u"1.0a", u"1.0b", -1},
        {u"1.2", u"1,2", 0},
        {u"", u"1.0", -1},
        {u"-1", u"-2", 1},
        {u"1.0", u"1.0.0", 0},
        {u"1.0", u"1.0.1", -1},
        {u"1.1", u"1.0.9", 1},
        {u"a", u"a1", -1},
        {u"1.2", u"1.2", 0},
    };
    for (const auto& c : cases) {
        const int ab = jam_version_compare(W(c.a), W(c.b));
        const int ba = jam_version_compare(W(c.b), W(c.a));
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign) << std::string(c.a.begin(), c.a.end()) << " against "
                                                << std::string(c.b.begin(), c.b.end());
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign) << "swapped";
    }
    EXPECT_EQ(jam_version_compare(nullptr, W(u"")), 0);
    EXPECT_LT(jam_version_compare(nullptr, W(u"1")), 0);
    // Only the first 255 units count.
    const std::u16string head = u"1." + std::u16string(252, u'0');
    ASSERT_EQ(head.size(), 254u);
    EXPECT_LT(jam_version_compare(W(head + u"1"), W(head + u"2")), 0) << "the 255th unit counts";
    EXPECT_EQ(jam_version_compare(W(head + u"11"), W(head + u"12")), 0) << "the 256th does not";
}

TEST(JadJarTexts, UrlsResolveAgainstTheDescriptorsFolder) {
    os_mem_ready_once();
    const std::u16string base = u"http://host/dir/game.jad";
    const struct {
        const char16_t* base;
        const char16_t* url;
        std::u16string result;
    } cases[] = {
        {base.c_str(), u"app.jar", u"http://host/dir/app.jar"},
        {base.c_str(), u"/app.jar", u"http://host/dir/app.jar"},
        {base.c_str(), u"sub/app.jar", u"http://host/dir/sub/app.jar"},
        {base.c_str(), u"WWW.host/app.jar", u"(null)"},
        {base.c_str(), u"www.host/app.jar", u"(null)"},
        {base.c_str(), u"HTTP://other/app.jar", u"(null)"},
        {base.c_str(), u"https:app.jar", u"(null)"},
        {base.c_str(), u"//www.host/a", u"(null)"},
        {base.c_str(), u"ww", u"http://host/dir/ww"},
        {base.c_str(), u"http", u"http://host/dir/http"},
        {u"/", u"a", u"/a"},
        {u"game.jad", u"app.jar", u"(null)"},  // no directory part: the URL as it is
        {u"", u"app.jar", u"(null)"},
        {nullptr, u"app.jar", u"(null)"},
        {base.c_str(), nullptr, u"(null)"},
    };
    for (const auto& c : cases) {
        const auto* b = reinterpret_cast<const std::uint16_t*>(c.base);
        const auto* u = reinterpret_cast<const std::uint16_t*>(c.url);
        EXPECT_EQ(Take(jam_url_resolve(b, u)), c.result)
            << (c.url ? std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)) : "null");
    }
}

TEST(JadJarTexts, TextsCompareWithoutRegardToCase) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        int icmp;
    } whole[] = {
        {nullptr, u"", 0}, {u"", nullptr, 0}, {u"MIDP-1.0", u"midp-1.0", 0}, {u"abd", u"ABC", 1},
        {u"a", u"ab", -'b'}, {u"[", u"a", '[' - 'a'},
    };
    for (const auto& c : whole)
        EXPECT_EQ(jam_wcsicmp(reinterpret_cast<const std::uint16_t*>(c.a), reinterpret_cast<const std::uint16_t*>(c.b)),
                  c.icmp);
    const struct {
        const char16_t* a;
        const char16_t* b;
        std::uint32_t n;
        int result;
    } prefix[] = {
        {nullptr, u"x", 5, 0},     {u"x", nullptr, 0, 0},       {u"ABCx", u"abcy", 3, 0}, {u"ABCx", u"abcy", 4, 'x' - 'y'},
        {u"Ab", u"aC", 2, 'b' - 'C'}, {u"ab", u"AB", 9, 0},        {u"a", u"ab", 5, -'b'},   {u"q", u"z", 0, 0},
    };
    for (const auto& c : prefix)
        EXPECT_EQ(jam_wcsnicmp(reinterpret_cast<const std::uint16_t*>(c.a), reinterpret_cast<const std::uint16_t*>(c.b), c.n),
                  c.result);
}

TEST(JadJarTexts, NamesConcatenateWithinTheirLimits) {
    os_mem_ready_once();
    const std::u16string vendor(60, u'v'), name(60, u'n');
    EXPECT_EQ(Take(jam_name_concat(W(vendor), W(name))), std::u16string(50, u'v') + std::u16string(49, u'n'));
    EXPECT_EQ(Take(jam_name_concat(W(u"Velto"), W(u"Game"))), u"VeltoGame");
    EXPECT_EQ(Take(jam_name_concat(W(u""), W(u""))), u"");
    EXPECT_EQ(jam_name_concat(nullptr, W(u"Game")), nullptr);
    EXPECT_EQ(jam_name_concat(W(u"Velto"), nullptr), nullptr);
}

TEST(JadJarTexts, InstallNotifyLines) {
    const struct {
        int status;
        const char* line;
    } cases[] = {
        {900, "900 Success\r\n"},          {901, "901 Insufficient Memory\r\n"}, {902, "902 User Cancelled\r\n"},
        {904, "904 JAR size mismatch\r\n"}, {905, "905 Attribute Mismatch\r\n"},  {906, "906 Invalid Descriptor\r\n"},
    };
    for (const auto& c : cases) EXPECT_STREQ(jam_install_notify_line(c.status), c.line);
    for (int other : {0, 899, 903, 907}) EXPECT_EQ(jam_install_notify_line(other), nullptr) << other;
}

// ---- The fuzz targets' seeds ----

Bytes Units(const std::u16string& a, const std::u16string& b) {
    Bytes out;
    auto put = [&out](char16_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (char16_t u : a) put(u);
    put(0);
    for (char16_t u : b) put(u);
    return out;
}

TEST(JadJarFuzzSeeds, TextSeedsHoldTheirProperties) {
    const std::vector<Bytes> versions = {Units(u"1.0.10", u"1.0.9"), Units(u"-1", u"-2"), Units(u"1.2", u"1,2"),
                                         Units(u"", u"1.0a"), Units(u"2.0b.3", u"2.0B.3-"), Bytes{0xFF}};
    EXPECT_EQ(fuzz_seeds_replay(versions, "jam_version_compare",
                                [](const std::uint8_t* d, std::size_t n) { return jam_version_compare_fuzz_one(d, n) >= 0; }),
              versions.size());
    const std::vector<Bytes> urls = {Units(u"http://h/d/a.jad", u"app.jar"), Units(u"http://h/d/a.jad", u"/app.jar"),
                                     Units(u"a.jad", u"x"), Units(u"/", u"www."), Bytes{}};
    EXPECT_EQ(fuzz_seeds_replay(urls, "jam_url_resolve",
                                [](const std::uint8_t* d, std::size_t n) { return jam_url_resolve_fuzz_one(d, n) >= 0; }),
              urls.size());
    EXPECT_EQ(jam_url_resolve_fuzz_one(urls[0].data(), urls[0].size()), 1);
}

TEST(JadJarFuzzSeeds, ArchiveSeedsRunClean) {
    // The file services on a folder of the case's own, stopped at its end.
    FsTestFolder files;
    // Archives written by Python's zipfile: with a manifest, without one.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("r740-jadjar-seeds-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    struct Remove {
        std::string dir;
        ~Remove() { std::filesystem::remove_all(dir); }
    } remove{dir};
    const std::string py = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                           "if sys.argv[2]=='1': z.writestr('META-INF/MANIFEST.MF','MIDlet-Name: Game\\n"
                           "MIDlet-Vendor: Velto\\nMIDlet-1: Play,,game.Play\\n')\n"
                           "z.writestr('a.class',b'x'*100)\nz.close()\n";
    std::ofstream(dir + "/make.py") << py;
    std::vector<Bytes> seeds;
    for (const char* manifest : {"1", "0"}) {
        const std::string path = dir + "/seed" + manifest + ".jar";
        ASSERT_EQ(RunCommand("python3 " + dir + "/make.py " + path + " " + manifest), "");
        seeds.push_back(FileBytes(path));
    }
    seeds.push_back(Bytes{'P', 'K', 5, 6});
    seeds.push_back(Bytes{});
    EXPECT_EQ(fuzz_seeds_replay(seeds, "jam_jad_from_jar", jam_jad_from_jar_fuzz_one), 1u) << "only the first is a suite";
}

}  // namespace
