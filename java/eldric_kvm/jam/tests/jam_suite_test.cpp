// MIDlet suites in the phone's file system (the file services on a fresh
// data folder): stored attributes and manifests of archives made by the
// JDK's jar and Python's zipfile, the local attribute area, the Java header,
// storing a suite, a launch's attribute text, the descriptor and archive
// checks, and the fuzz targets' seeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimJavaSuite.h"
#include "fs.h"
#include "fs_test_folder.h"
#include "jam_attr_fuzz.h"
#include "jam_jad.h"
#include "jam_test_support.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "pmm_test_folder.h"
#include "seed_replay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using jam_test::FileBytes;
using jam_test::RunCommand;

// Copies the characters as they are, with no terminator added, so the size is the text's length. A
// temporary made in a call's argument lives until that call returns, which is what lets the tests
// pass B(...).data() straight to jam_suite_install.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads up to the terminating zero. A null pointer gives an empty string, the same as an empty
// value, so tests that care about the difference check the pointer itself or go through Fetch.
std::u16string U(const std::uint16_t* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}

// Fixture for the tests that need the phone's file services. GoogleTest builds a new object for
// each test, so suites, file numbers and archives from one test are not seen by the next.
class JamSuite : public ::testing::Test {
protected:
    // The pmm services come up before the file services. If they fail to start, the assertion
    // leaves SetUp and GoogleTest skips the test body, though TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(pmm_test_start());
        fs_content_preload();
        // Host-side files for the jar tool go here; the phone's file services do not hold them
        // until a test installs their bytes.
        work_ = folder_.path + "/work";
        std::filesystem::create_directories(work_);
    }
    // Stops in the reverse order of SetUp. The folder_ member is destroyed only after this, so
    // both services are down before it goes.
    void TearDown() override {
        fs_stop();
        pmm_stop();
    }

    // A JAR made by the JDK's jar with this manifest text and the files.
    Bytes Jar(const std::string& name, const std::string& manifest,
              const std::vector<std::pair<std::string, std::size_t>>& files = {}) const {
        // All paths derive from the archive's name: "x.jar" uses x.jar.d for the contents and
        // x.jar.mf for the manifest. A test making several archives therefore needs a different
        // name for each, or files of the first would end up in the second.
        const std::string dir = work_ + "/" + name + ".d";
        std::filesystem::create_directories(dir + "/res");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the jar tool reads it. The streams below rely on the same.
        std::ofstream(work_ + "/" + name + ".mf") << manifest;
        for (const auto& [file, size] : files) std::ofstream(dir + "/res/" + file) << std::string(size, 'r');
        // Gives each archive at least one entry beside its manifest.
        std::ofstream(dir + "/res/keep") << "k";
        // The order of f and m in "cfm" sets the order of the two names after it: archive, then
        // manifest. RunCommand returns output, errors and a failed exit code as text, so an empty
        // string means the tool succeeded without any message. This is EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_EQ(RunCommand(std::string(R740_JDK_BIN "/jar cfm ") + work_ + "/" + name + " " + work_ + "/" + name +
                             ".mf -C " + dir + " ."),
                  "");
        return FileBytes(work_ + "/" + name);
    }
    // Puts one file of a chosen type straight into a folder, without jam_suite_install, so a test
    // can store contents under a type they do not fit.
    static std::uint32_t File(std::uint32_t folder, const char* name, std::uint32_t type, const Bytes& data) {
        fs_entry e{};
        // Widens ASCII names character by character. The entry was zeroed, which supplies the
        // terminator.
        for (std::size_t i = 0; name[i]; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = type;
        // The extra byte keeps the requested size above zero for empty data.
        void* copy = os_block_alloc(static_cast<std::uint32_t>(data.size() + 1));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!data.empty()) std::memcpy(copy, data.data(), data.size());
        fs_id id = FS_NO_FILE;
        EXPECT_EQ(fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()), copy), FS_OK);
        return id;
    }
    // Reads a whole file back. A failed read gives an empty vector, just as an empty file would,
    // so comparisons should be against non-empty contents. The block comes from the file services
    // and goes back through fs_free, not os_block_dealloc.
    static Bytes Data(std::uint32_t id) {
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_entry_info_get(id, &size, &block) != FS_OK) return {};
        Bytes out(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + size);
        fs_free(block);
        return out;
    }
    // Turns a missing value into "(none)", which keeps it apart from an empty one. Part 0 asks for
    // the whole value; a higher part picks one of the comma-separated pieces, so part 3 of "Play,
    // /play.png, game.Play" is "game.Play". The caller's status is passed on unchanged for its own
    // check.
    static std::u16string Fetch(std::uint32_t type, std::uint32_t id, const char* name, int part, int* status) {
        std::uint16_t* v = jam_jad_fetch_attribute(type, id, name, part, 0, status);
        const std::u16string out = v ? U(v) : u"(none)";
        os_block_dealloc(v);
        return out;
    }

    PmmTestFolder folder_;
    std::string work_;
};

// Shared by most archives here, and its exact wording matters: the archive check replaces pieces
// of it by text search. MIDlet-2 has an empty icon on purpose, and the description is longer than
// the 72 bytes the jar tool puts on a manifest line.
const std::string kManifest =
    "Manifest-Version: 1.0\n"
    "MIDlet-Name: Game\n"
    "MIDlet-Version: 1.2\n"
    "MIDlet-Vendor: Velto\n"
    "MIDlet-1: Play, /play.png, game.Play\n"
    "MIDlet-2: Edit, , game.Edit\n"
    "MicroEdition-Profile: MIDP-1.0\n"
    "MicroEdition-Configuration: CLDC-1.0\n"
    "MIDlet-Description: a description long enough that the jar tool wraps it onto continuation lines of its "
    "manifest\n";

// Installs a JAR alone and reads its manifest twice, once as a whole table and once as a single
// attribute.
TEST_F(JamSuite, TheManifestOfAJarMadeByJarReadsAsATable) {
    const Bytes jar = Jar("game.jar", kManifest);
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, nullptr, 0, jar.data(), static_cast<std::uint32_t>(jar.size()));
    ASSERT_NE(suite, JAM_NO_SUITE);
    const std::uint32_t id = SimFindFileOfType(JAM_FILE_JAR, suite);
    // Starts at a value other than JAM_STATUS_OK, so the check below shows that the call wrote it.
    int status = -1;
    JadAttributeTable* t = jam_jar_create_attribute_table(id, &status);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(status, JAM_STATUS_OK);
    EXPECT_EQ(U(t->value[JAM_ATTR_NAME]), u"Game");
    // The wrapped lines must be joined with the line break and the one leading space of each
    // continuation removed, giving back the text as first written.
    EXPECT_EQ(U(t->value[JAM_ATTR_DESCRIPTION]),
              u"a description long enough that the jar tool wraps it onto continuation lines of its manifest");
    ASSERT_NE(t->midlets, nullptr);
    // The array counts from zero, so MIDlet-2 is at index 1. Its blank icon reads as a null
    // pointer, not as an empty string, and the list ends with an element whose name is null.
    EXPECT_EQ(U(t->midlets[1].cls), u"game.Edit");
    EXPECT_EQ(t->midlets[1].icon, nullptr);
    EXPECT_EQ(t->midlets[2].name, nullptr);
    jam_attribute_table_free(t);
    EXPECT_EQ(Fetch(JAM_FILE_JAR, id, "MIDlet-1", 3, &status), u"game.Play");
}

TEST_F(JamSuite, JarEntriesAndStatuses) {
    // The entry with its 12 reserved bytes fits 32768 bytes at most.
    const Bytes jar = Jar("big.jar", kManifest, {{"inside", JAM_JAR_ENTRY_MAX - JAM_JAR_ENTRY_RESERVE}, {"outside", JAM_JAR_ENTRY_MAX - JAM_JAR_ENTRY_RESERVE + 1}});
    // The descriptor is exactly 15 bytes, newline included. It names no vendor although the
    // manifest does, which the table of cases below depends on.
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, B("MIDlet-Name: x\n").data(), 15, jar.data(),
                                                  static_cast<std::uint32_t>(jar.size()));
    const std::uint32_t jar_id = SimFindFileOfType(JAM_FILE_JAR, suite);
    const std::uint32_t jad_id = SimFindFileOfType(JAM_FILE_JAD, suite);
    int status = -1;
    JamJarEntryData* e = jam_jar_read_entry(jar_id, "res/inside", &status);
    ASSERT_NE(e, nullptr);
    // 32768 less 12 gives 32756 bytes, the largest entry that can be read. "outside" holds 32757
    // and is refused.
    EXPECT_EQ(e->length, JAM_JAR_ENTRY_MAX - JAM_JAR_ENTRY_RESERVE);
    jam_jar_entry_free(e);
    // An entry that is too big and one that is absent give the same status, so a caller cannot
    // tell them apart by it.
    EXPECT_EQ(jam_jar_read_entry(jar_id, "res/outside", &status), nullptr);
    EXPECT_EQ(status, JAM_STATUS_BAD_JAR);
    EXPECT_EQ(jam_jar_read_entry(jar_id, "res/absent", &status), nullptr);
    EXPECT_EQ(status, JAM_STATUS_BAD_JAR);
    // The file's type decides before its contents are looked at as an archive: a descriptor's
    // number gives the wrong-type status, not the bad-archive one.
    EXPECT_EQ(jam_jar_read_entry(jad_id, "res/keep", &status), nullptr);
    EXPECT_EQ(status, JAM_STATUS_WRONG_TYPE);
    // A JAD that is no ZIP file stored as a JAR.
    const std::uint32_t fake = File(suite, "Fake", JAM_FILE_JAR, B("not a zip"));
    EXPECT_EQ(jam_jar_create_attribute_table(fake, &status), nullptr);
    EXPECT_EQ(status, JAM_STATUS_BAD_JAR);

    // Each row pairs the type asked for with a file number. The vendor row shows that reading a
    // descriptor does not fall back on the manifest of the JAR beside it, as nothing has merged
    // the two yet. 0x1FFF0 stands for a file that does not exist.
    struct Case {
        std::uint32_t type, id;
        const char* name;
        int status;
    } cases[] = {
        {JAM_FILE_JAD, jad_id, "MIDlet-Name", JAM_STATUS_OK},
        {JAM_FILE_JAD, jad_id, "MIDlet-Vendor", JAM_STATUS_NO_ATTRIBUTE},
        {JAM_FILE_JAR, jad_id, "MIDlet-Name", JAM_STATUS_WRONG_TYPE},
        {JAM_FILE_JAD, 0x1FFF0, "MIDlet-Name", JAM_STATUS_NO_FILE},
    };
    for (const Case& c : cases) {
        Fetch(c.type, c.id, c.name, 0, &status);
        EXPECT_EQ(status, c.status) << c.name << " of " << c.id;
    }
    // The fifth argument is 0 in Fetch. With 1 the call returns null and its own status, even
    // though the attribute exists.
    EXPECT_EQ(jam_jad_fetch_attribute(JAM_FILE_JAD, jad_id, "MIDlet-Name", 0, 1, &status), nullptr);
    EXPECT_EQ(status, JAM_STATUS_NOT_DONE);
}

TEST_F(JamSuite, InstallStoresAFolderWithItsFilesOrNothing) {
    const Bytes jad = B("MIDlet-Name: Game\n");
    // Installing does not look inside the archive, so any bytes will do; jam_jar_validate is what
    // judges them.
    const Bytes jar = B("PK-not-checked-here");
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, jad.data(), static_cast<std::uint32_t>(jad.size()),
                                                  jar.data(), static_cast<std::uint32_t>(jar.size()));
    ASSERT_NE(suite, JAM_NO_SUITE);
    EXPECT_EQ(Data(SimFindFileOfType(JAM_FILE_JAD, suite)), jad);
    EXPECT_EQ(Data(SimFindFileOfType(JAM_FILE_JAR, suite)), jar);
    // The size argument governs, not the text: only the first three bytes are stored. With no
    // archive given, the suite folder holds a descriptor alone.
    const std::uint32_t second = jam_suite_install(FS_APPLICATIONS, jad.data(), 3, nullptr, 0);
    ASSERT_NE(second, JAM_NO_SUITE) << "a second suite beside the first";
    EXPECT_NE(second, suite);
    EXPECT_EQ(SimFindFileOfType(JAM_FILE_JAR, second), SIM_NO_FILE);
    // A part counts only with both a pointer and a size above zero. These two calls each break one
    // half of that for both parts, so there is nothing to store and no suite is made.
    EXPECT_EQ(jam_suite_install(FS_APPLICATIONS, nullptr, 0, jar.data(), 0), JAM_NO_SUITE);
    EXPECT_EQ(jam_suite_install(FS_APPLICATIONS, jad.data(), 0, nullptr, 5), JAM_NO_SUITE);
    // A parent that is no folder: nothing is left behind.
    std::uint32_t before = 0;
    fs_child_count(FS_APPLICATIONS, 1, &before);
    EXPECT_EQ(jam_suite_install(0x1FFF0, jad.data(), 3, nullptr, 0), JAM_NO_SUITE);
    std::uint32_t after = 0;
    fs_child_count(FS_APPLICATIONS, 1, &after);
    EXPECT_EQ(after, before);
}

// Follows the eight header bytes through reading before they exist, creation by setting fields, a
// full write and a partial change.
TEST_F(JamSuite, TheJavaHeaderIsMadeOnceWithTheDefaultServiceSetting) {
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, B("A: b\n").data(), 5, B("zip").data(), 3);
    const std::uint32_t jad = SimFindFileOfType(JAM_FILE_JAD, suite);
    int status = -1;
    // A stored suite starts without a header, and that has its own status, different from the one
    // for a file that cannot be read.
    EXPECT_EQ(java_header_read(jad, &status), nullptr);
    EXPECT_EQ(status, JAM_STATUS_NO_HEADER);
    // With no header yet, this call makes one: the four arguments become bytes 0 to 3, byte 4
    // takes its default 0xFF and the rest are zero.
    EXPECT_EQ(java_header_set_fields(jad, 1, 2, 3, 4), JAM_STATUS_OK);
    std::uint8_t* h = java_header_read(jad, &status);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h, h + JAVA_HEADER_BYTES), (Bytes{1, 2, 3, 4, 0xFF, 0, 0, 0}));
    os_block_dealloc(h);
    const std::uint8_t mine[JAVA_HEADER_BYTES] = {9, 8, 7, 6, 5, 4, 3, 2};
    EXPECT_EQ(java_header_write(jad, mine), JAM_STATUS_OK);
    // Now that a header exists, only its first four bytes change. Bytes 4 to 7 stay 5, 4, 3, 2
    // from the full write, so the default is not applied a second time.
    EXPECT_EQ(java_header_set_fields(jad, 0, 0, 0, 1), JAM_STATUS_OK);
    h = java_header_read(jad, &status);
    EXPECT_EQ(Bytes(h, h + JAVA_HEADER_BYTES), (Bytes{0, 0, 0, 1, 5, 4, 3, 2}));
    os_block_dealloc(h);
    // Both suite files are marked as having extra records.
    for (std::uint32_t id : {jad, SimFindFileOfType(JAM_FILE_JAR, suite)}) {
        // The header was written through the descriptor's number alone, yet bit 0 of the content
        // field must be set on the JAR's entry too.
        void* block = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(fs_record_read(id, FS_RECORD_ENTRY, &block, &size), FS_OK);
        EXPECT_EQ(static_cast<fs_entry*>(block)->content & 1, 1);
        fs_free(block);
    }
    EXPECT_EQ(java_header_read(0x1FFF0, &status), nullptr);
    EXPECT_EQ(status, JAM_STATUS_UNREADABLE);
}

TEST_F(JamSuite, MergingTheManifestFillsOnlyWhatTheDescriptorLacks) {
    const Bytes jar = Jar("game.jar", kManifest);
    // The last line has no newline at its end, so the merge must not run added text into it.
    // MIDlet-1 differs from the manifest's, to show which of them is kept.
    const std::string own = "MIDlet-Name: Game\nMIDlet-Jar-URL: game.jar\nMIDlet-1: Mine, , my.Main";
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, B(own).data(), static_cast<std::uint32_t>(own.size()),
                                                  jar.data(), static_cast<std::uint32_t>(jar.size()));
    const std::uint32_t jad = SimFindFileOfType(JAM_FILE_JAD, suite);
    const std::uint32_t jar_id = SimFindFileOfType(JAM_FILE_JAR, suite);
    // Sets a local value before the merge, so three sources compete: the local area, the received
    // descriptor and the manifest.
    ASSERT_EQ(jam_jad_set_attribute(JAM_FILE_JAD, jad, "MIDlet-Jar-URL", reinterpret_cast<const std::uint16_t*>(u"http://local/game.jar")), JAM_STATUS_OK);
    ASSERT_EQ(jam_jad_parse_suite(jad, jar_id), JAM_STATUS_OK);
    int status = -1;
    EXPECT_EQ(Fetch(JAM_FILE_JAD, jad, "MIDlet-Jar-URL", 0, &status), u"http://local/game.jar") << "the local value wins";
    EXPECT_EQ(Fetch(JAM_FILE_JAD, jad, "MIDlet-Vendor", 0, &status), u"Velto");
    EXPECT_EQ(Fetch(JAM_FILE_JAD, jad, "MIDlet-1", 0, &status), u"Mine, , my.Main") << "the descriptor's own entry stays";
    // This entry comes from the manifest, where it reads "Edit, , game.Edit". It is stored without
    // the blanks after the commas, while the descriptor's own MIDlet-1 above keeps its text as
    // received.
    EXPECT_EQ(Fetch(JAM_FILE_JAD, jad, "MIDlet-2", 0, &status), u"Edit,,game.Edit");
    // The stored file is the local area, then the marker, then the descriptor unchanged. Looking
    // for the marker and the text as one string proves that nothing was put between them.
    const Bytes merged = Data(jad);
    const std::string text(merged.begin(), merged.end());
    EXPECT_NE(text.find(JAM_LOCAL_MARKER + own), std::string::npos) << "the received descriptor stays behind the marker";
    // A second merge adds nothing.
    ASSERT_EQ(jam_jad_parse_suite(jad, jar_id), JAM_STATUS_OK);
    EXPECT_EQ(Data(jad), merged);
}

TEST_F(JamSuite, ALaunchReadsTheMergedDescriptorOrTheManifestAlone) {
    const Bytes jar = Jar("game.jar", kManifest);
    // Lines end in carriage return and newline here, so a URL cut only at the newline would keep a
    // stray character.
    const std::string own = "MIDlet-Name: Game\r\nMIDlet-Jar-URL: game.jar\r\n";
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    ASSERT_NE(source, nullptr);
    // The last loaded URL is held in a buffer outside the fixture, so it is emptied to keep the
    // cases free of what ran earlier in the process.
    std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "%s", "");
    // The vendor is found only in the manifest and the URL only in the descriptor, so the two
    // expected values tell which files were read. With both files present both values must appear,
    // although the test itself never asks for a merge.
    struct Case {
        bool jad, jar;
        const char* vendor;
        const char* url;
    } cases[] = {{true, true, "Velto", "game.jar"}, {false, true, "Velto", nullptr}, {true, false, nullptr, "game.jar"}};
    for (const Case& c : cases) {
        const std::uint32_t suite =
            jam_suite_install(FS_APPLICATIONS, c.jad ? B(own).data() : nullptr, c.jad ? static_cast<std::uint32_t>(own.size()) : 0,
                              c.jar ? jar.data() : nullptr, c.jar ? static_cast<std::uint32_t>(jar.size()) : 0);
        // The source is shared by all cases and is pointed at another suite each time. The suites
        // of earlier cases are still stored.
        source->ops->SetFolder(source, suite);
        int status = -1;
        char* text = jam_suite_attr_text_get(source, &status);
        ASSERT_NE(text, nullptr) << c.jad << c.jar << " status " << status;
        EXPECT_EQ(status, JAM_STATUS_OK);
        char* vendor = jam_jad_get_attribute_text(text, "MIDlet-Vendor", 0);
        char* url = jam_jad_get_attribute_text(text, "MIDlet-Jar-URL", 0);
        // EXPECT_STREQ takes null as equal to null only, so a null in the table means the
        // attribute must be absent, not merely empty.
        EXPECT_STREQ(vendor ? vendor : nullptr, c.vendor);
        EXPECT_STREQ(url ? url : nullptr, c.url) << "no carriage return";
        os_block_dealloc(vendor);
        os_block_dealloc(url);
        os_block_dealloc(text);
    }
    source->ops->SetFolder(source, FS_GAMES);  // an empty folder
    int status = -1;
    // Without a descriptor or a JAR there is no text to return, and the status must say so.
    EXPECT_EQ(jam_suite_attr_text_get(source, &status), nullptr);
    EXPECT_NE(status, JAM_STATUS_OK);
    SimClassPathSourceDestroy(&source);
}

// A descriptor with all the attributes the check asks for, matching kManifest in name, vendor and
// version. The extra text goes after the last newline, so it must consist of complete lines.
std::string Jad(const std::string& extra, long jar_size) {
    return "MIDlet-Name: Game\nMIDlet-Vendor: Velto\nMIDlet-Version: 1.2\nMIDlet-Jar-URL: game.jar\nMIDlet-Jar-Size: " +
           std::to_string(jar_size) + "\n" + extra;
}

TEST_F(JamSuite, TheDescriptorCheckAtItsLimits) {
    // The limits are tested from both sides: 65536 bytes for the declared JAR, 20480 for the data
    // and 5000 for the descriptor file itself. A negative JAR size counts as incomplete, while a
    // negative data size is accepted.
    struct Case {
        const char* what;
        std::string jad;
        int result;
    } cases[] = {
        {"valid", Jad("", 100), JAM_JAD_VALID},
        {"no name", "MIDlet-Vendor: V\nMIDlet-Jar-URL: u\nMIDlet-Jar-Size: 1\n", JAM_JAD_INCOMPLETE},
        {"no vendor", "MIDlet-Name: N\nMIDlet-Jar-URL: u\nMIDlet-Jar-Size: 1\n", JAM_JAD_INCOMPLETE},
        {"no url", "MIDlet-Name: N\nMIDlet-Vendor: V\nMIDlet-Jar-Size: 1\n", JAM_JAD_INCOMPLETE},
        {"no size", "MIDlet-Name: N\nMIDlet-Vendor: V\nMIDlet-Jar-URL: u\n", JAM_JAD_INCOMPLETE},
        {"negative size", Jad("", -1), JAM_JAD_INCOMPLETE},
        {"size at the limit", Jad("", 65536), JAM_JAD_VALID},
        {"size over it", Jad("", 65537), JAM_JAD_JAR_TOO_BIG},
        {"data at the limit", Jad("MIDlet-Data-Size: 20480\n", 1), JAM_JAD_VALID},
        {"data over it", Jad("MIDlet-Data-Size: 20481\n", 1), JAM_JAD_DATA_TOO_BIG},
        {"negative data", Jad("MIDlet-Data-Size: -99999\n", 1), JAM_JAD_VALID},
        {"5000 bytes", "", JAM_JAD_VALID},
        {"5001 bytes", "", JAM_JAD_FILE_TOO_BIG},
    };
    // Rows 11 and 12 are filled here because their padding depends on the text's own length. They
    // are found by position, so a row inserted above them means changing these indices.
    cases[11].jad = Jad("", 1);
    // The 4 covers "X: " and the newline. The base text is 103 bytes, so 4893 letters are added:
    // 103 + 3 + 4893 + 1 = 5000.
    cases[11].jad += "X: " + std::string(5000 - cases[11].jad.size() - 4, 'x') + "\n";
    // A single blank line takes the file over the limit and adds no attribute, so size alone
    // explains the different result.
    cases[12].jad = cases[11].jad + "\n";
    ASSERT_EQ(cases[11].jad.size(), 5000u);
    for (const Case& c : cases) {
        const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, B(c.jad).data(), static_cast<std::uint32_t>(c.jad.size()), nullptr, 0);
        EXPECT_EQ(jam_jad_validate(SimFindFileOfType(JAM_FILE_JAD, suite), nullptr), c.result) << c.what;
        fs_entry_delete(suite);
    }
    EXPECT_EQ(jam_jad_validate(JAM_NO_SUITE, nullptr), JAM_JAD_UNREADABLE);
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, nullptr, 0, B("zip").data(), 3);
    EXPECT_EQ(jam_jad_validate(SimFindFileOfType(JAM_FILE_JAR, suite), nullptr), JAM_JAD_UNREADABLE) << "wrong type";
    // A caller's table gets the default version and stays the caller's.
    char* text = jam_attr_text_normalise("MIDlet-Name: N\n", 15);
    // The text is released right after the table is filled, so the table must not point into it.
    JadAttributeTable* t = jam_attr_table_fill(text);
    os_block_dealloc(text);
    // Given a table, the check uses it and does not need the file: the same missing number gave
    // "unreadable" above, and here the result is about the attributes. The default version is
    // filled in even though the check fails.
    EXPECT_EQ(jam_jad_validate(JAM_NO_SUITE, t), JAM_JAD_INCOMPLETE);
    EXPECT_EQ(U(t->value[JAM_ATTR_VERSION]), u"0.0.0");
    jam_attribute_table_free(t);
}

TEST_F(JamSuite, TheArchiveCheckAgainstItsDescriptor) {
    const Bytes good = Jar("good.jar", kManifest);
    // Makes an archive whose manifest differs in one place. Only the first match is replaced, and
    // the text must be present, since replace throws when find returns npos. "Version: 1.2" skips
    // Manifest-Version because that one reads 1.0.
    auto with = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string m = kManifest;
        m.replace(m.find(from), from.size(), to);
        return Jar(name, m);
    };
    // Each row departs from the matching pair in one respect. The "no MIDlets" row removes only
    // MIDlet-1 and leaves MIDlet-2, so a list that does not begin at 1 counts as invalid.
    struct Case {
        const char* what;
        Bytes jar;
        long declared;  // 0: the archive's own size
        int result;
    } cases[] = {
        {"matching", good, 0, JAM_JAR_VALID},
        {"one byte longer than declared", good, static_cast<long>(good.size()) - 1, JAM_JAR_SIZE_MISMATCH},
        {"one byte shorter", good, static_cast<long>(good.size()) + 1, JAM_JAR_SIZE_MISMATCH},
        {"other vendor", with("v.jar", "Vendor: Velto", "Vendor: Other"), 0, JAM_JAR_MISMATCH},
        {"name in other case", with("c.jar", "Name: Game", "Name: GAME"), 0, JAM_JAR_VALID},
        {"other version", with("w.jar", "Version: 1.2", "Version: 1.3"), 0, JAM_JAR_MISMATCH},
        {"MIDP-2.0", with("p.jar", "MIDP-1.0", "MIDP-2.0"), 0, JAM_JAR_WRONG_PROFILE},
        {"CLDC-1.1", with("q.jar", "CLDC-1.0", "CLDC-1.1"), 0, JAM_JAR_WRONG_PROFILE},
        {"no MIDlets", with("m.jar", "MIDlet-1: Play, /play.png, game.Play\n", ""), 0, JAM_JAR_INVALID},
        {"no vendor", with("n.jar", "MIDlet-Vendor: Velto\n", ""), 0, JAM_JAR_INVALID},
        {"not a zip", B("PK\x03\x04 but nothing else"), 0, JAM_JAR_INVALID},
    };
    for (const Case& c : cases) {
        // Declaring the archive's real size lets a case get past the size check to the difference
        // it is meant to show.
        const std::string jad = Jad("", c.declared ? c.declared : static_cast<long>(c.jar.size()));
        const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, B(jad).data(), static_cast<std::uint32_t>(jad.size()),
                                                      c.jar.data(), static_cast<std::uint32_t>(c.jar.size()));
        const std::uint32_t jad_id = SimFindFileOfType(JAM_FILE_JAD, suite);
        EXPECT_EQ(jam_jar_validate(jad_id, SimFindFileOfType(JAM_FILE_JAR, suite), nullptr), c.result) << c.what;
        // A successful check also merges the manifest into the descriptor. MIDlet-2 is not in the
        // text from Jad(), so finding it there proves the merge took place.
        if (c.result == JAM_JAR_VALID) {
            int status = -1;
            EXPECT_EQ(Fetch(JAM_FILE_JAD, jad_id, "MIDlet-2", 0, &status), u"Edit,,game.Edit") << "completed";
        }
        fs_entry_delete(suite);
    }
    const std::string jad = Jad("", 3);
    const std::uint32_t suite = jam_suite_install(FS_APPLICATIONS, B(jad).data(), static_cast<std::uint32_t>(jad.size()), nullptr, 0);
    // The same result covers either file missing: first the JAR's number is no file, then the
    // descriptor's.
    EXPECT_EQ(jam_jar_validate(SimFindFileOfType(JAM_FILE_JAD, suite), JAM_NO_SUITE, nullptr), JAM_JAR_NO_DESCRIPTOR);
    EXPECT_EQ(jam_jar_validate(JAM_NO_SUITE, SimFindFileOfType(JAM_FILE_JAD, suite), nullptr), JAM_JAR_NO_DESCRIPTOR);
}

// ---- The fuzz targets' seeds ----

std::vector<Bytes> AttrSeeds() {
    // Covers ordinary texts, a continuation line after a carriage return, empty list parts, a last
    // line without value or newline, bytes that are not all valid UTF-8, no text at all, and
    // nothing but separators.
    std::vector<Bytes> seeds = {B(kManifest), B(Jad("MIDlet-Data-Size: 10\n", 100)),
                                B("MIDlet-1: a,b,c\r\n d\r\nMIDlet-2: ,,\nlw: R740LocalAttribs2k7q\nMIDlet-Name:"),
                                B("\xE2\x82\xAC\xC3\n \xF0\x9F\x98\x80:\xFF"), B(""), B("\n\n\n:::,,,")};
    return seeds;
}

TEST(JamFuzzSeeds, AttributeTextSeedsRunClean) {
    // There is no fixture here, so the memory services must be made ready before the target
    // allocates. The file services are not started for this one.
    os_mem_ready_once();
    EXPECT_GT(fuzz_seeds_replay(AttrSeeds(), "jam_attr", jam_attr_fuzz_one), 0u);
}

TEST(JamFuzzSeeds, InstallSeedsRunClean) {
    // A JAR made by Python's zipfile, and the seeds' descriptors with it.
    const std::string dir = (std::filesystem::temp_directory_path() / ("r740-jam-seeds-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    // A failed ASSERT returns from the test early; the destructor still removes the folder then.
    struct Remove {
        std::string dir;
        ~Remove() { std::filesystem::remove_all(dir); }
    } remove{dir};
    const std::string path = dir + "/seed.jar";
    // A single \n ends a line of the script, while \\n reaches Python as an escape inside the
    // manifest's string.
    const std::string py = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                           "z.writestr('META-INF/MANIFEST.MF','MIDlet-Name: Game\\nMIDlet-Vendor: Velto\\n"
                           "MIDlet-Version: 1.2\\nMIDlet-1: Play,,game.Play\\n')\nz.close()\n";
    std::ofstream(dir + "/make.py") << py;
    ASSERT_EQ(RunCommand("python3 " + dir + "/make.py " + path), "");
    const Bytes jar = FileBytes(path);
    std::vector<Bytes> seeds;
    // One descriptor declares the archive's real size and the other one byte less, so the second
    // is refused for its size alone.
    for (long declared : {static_cast<long>(jar.size()), static_cast<long>(jar.size()) - 1}) {
        const std::string jad = Jad("", declared);
        // A seed is the descriptor's length in two bytes, high byte first, then the descriptor,
        // then the archive. A length of 300 would be written as 1, 44.
        Bytes seed = {static_cast<std::uint8_t>(jad.size() >> 8), static_cast<std::uint8_t>(jad.size())};
        seed.insert(seed.end(), jad.begin(), jad.end());
        seed.insert(seed.end(), jar.begin(), jar.end());
        seeds.push_back(seed);
    }
    // Two short inputs: a three-byte descriptor with no archive after it, and a length of 65535
    // with no bytes behind it.
    seeds.push_back({0, 3, 'a', ':', 'b'});
    seeds.push_back({0xFF, 0xFF});
    std::string data_folder;
    {
        FsTestFolder files;
        // Copied out because the folder object ends with this block, while the checks after it
        // still need the path.
        data_folder = files.folder.path;
        EXPECT_EQ(fuzz_seeds_replay(seeds, "jam_install", jam_install_fuzz_one), 1u) << "only the matching suite is valid";
        EXPECT_EQ(pmm_data_folder(), data_folder) << "the replay on the case's file services";
    }
    // A phone booted later in this program (in a child process) starts its
    // file services on its own folder: none stay open on the replay's.
    EXPECT_FALSE(pmm_started());
    EXPECT_NE(SimConfigGet()->GetString(PMM_FOLDER_PROPERTY), data_folder);
}

}  // namespace
