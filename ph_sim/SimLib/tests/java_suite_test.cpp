// Java suites opened on the PC copied into the phone's file system (on the
// file services started on a fresh data folder), and the Java networking
// natives' sockets on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimJavaSockets.h"
#include "SimJavaSuite.h"
#include "fs.h"
#include "host/winsock.h"
#include "jam_attr_text.h"
#include "jam_test_support.h"
#include "os_mem.h"
#include "pmm_test_folder.h"

namespace {

// Tests the installation of Java suites from PC paths into the phone's file system, the class path
// source built on top of it, and the socket natives. The suite tests write host files, set the
// last loaded URL and the configuration properties, then call the code and read the stored entries
// back through the file services. The class path tests extend the same fixture and run the
// delivered elements in a real Java VM, so the JDK tools must be present. Warnings arrive through
// a hook into one list shared by the tests, guarded by this lock and cleared before each suite
// test.
std::mutex g_lock;
std::vector<std::string> g_warnings;
void OnWarning(const char* text) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_warnings.emplace_back(text);
}

// A file as read back from the phone's file system, for comparison with the host's bytes. Its data
// stays empty when the entry's contents cannot be read.
struct Stored {
    std::string name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

class JavaSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed start leaves SetUp here and GoogleTest skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(pmm_test_start());
        fs_content_preload();
        host_ = folder_.path + "/suites";
        std::filesystem::create_directories(host_);
        DeviceWarningSetHook(OnWarning);
        // Cleared after the services have started, so a test sees only warnings raised by its own
        // steps.
        std::lock_guard<std::mutex> guard(g_lock);
        g_warnings.clear();
    }
    void TearDown() override {
        // The hook goes first, so stopping the services adds nothing to the list; the file
        // services then stop before the pmm layer they were started with.
        DeviceWarningSetHook(nullptr);
        SimConfigGet()->SetString("rundir", "", 0);
        fs_stop();
        pmm_stop();
    }

    std::vector<std::uint8_t> Write(const std::string& name, std::size_t size) const {
        std::vector<std::uint8_t> bytes(size);
        // Gives predictable bytes that depend on the name's length: for game.jad (8 characters)
        // they start 8, 15, 22, and index 36 wraps from 260 to 4. Names of equal length share the
        // pattern, so game.jad and game.jar differ only in size.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + name.size());
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before the caller uses it.
        std::ofstream(host_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        return bytes;
    }
    // Sets the path that SimMidletInstall and the class path source work from, as neither is given
    // one. A path longer than the buffer is cut, with its terminator kept.
    static void Loaded(const std::string& path) {
        std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "%s", path.c_str());
    }
    // The entry record of an id.
    static fs_entry Entry(fs_id id) {
        // Zeroed, so a failed read gives an entry with an empty name instead of stray memory.
        fs_entry e{};
        void* block = nullptr;
        std::uint32_t size = 0;
        EXPECT_EQ(fs_record_read(id, FS_RECORD_ENTRY, &block, &size), FS_OK);
        if (block) std::memcpy(&e, block, sizeof e);
        fs_free(block);
        return e;
    }
    static std::string NameOf(const fs_entry& e) {
        std::string name;
        // Stops at the first zero unit or at the field's end, so a name that fills the field
        // without a terminator is read whole. Each unit is narrowed to a char, which suits only
        // the plain ASCII names used here.
        for (unsigned u = 0; u < FS_NAME_UNITS && e.name[u]; ++u) name += static_cast<char>(e.name[u]);
        return name;
    }
    static std::vector<fs_id> Children(fs_id folder, std::uint32_t sort) {
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        EXPECT_EQ(fs_folder_list(folder, 0, 0, nullptr, sort, nullptr, &count, &ids), FS_OK);
        // Copies the ids before the list is freed; a null list gives an empty vector whatever the
        // count says.
        std::vector<fs_id> out(ids, ids + (ids ? count : 0));
        if (ids) fs_free(ids);
        return out;
    }
    static std::vector<Stored> Files(std::uint32_t folder) {
        std::vector<Stored> out;
        for (fs_id id : Children(folder, FS_SORT_NAME_UP)) {
            const fs_entry e = Entry(id);
            Stored s{NameOf(e), e.type, {}};
            void* data = nullptr;
            std::uint32_t length = 0;
            // An entry without readable data is still listed, so the number of files checked by
            // the tests includes it.
            if (fs_entry_info_get(id, &length, &data) == FS_OK && data) {
                s.data.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
                fs_free(data);
            }
            out.push_back(s);
        }
        return out;
    }
    // Collects the folders named MIDLET directly under the temporary memory, so a test can tell
    // whether a repeated installation left an older one behind.
    static std::vector<std::uint32_t> MidletFolders() {
        std::vector<std::uint32_t> out;
        for (fs_id id : Children(FS_TEMP_MEMORY, FS_SORT_STORED))
            if (NameOf(Entry(id)) == "MIDLET") out.push_back(id);
        return out;
    }
    static std::vector<std::string> Warnings() {
        std::lock_guard<std::mutex> guard(g_lock);
        return g_warnings;
    }

    PmmTestFolder folder_;
    std::string host_;
};

TEST_F(JavaSuiteTest, ADescriptorInstallsItsArchiveInAFreshFolder) {
    const auto jad = Write("game.jad", 120);
    const auto jar = Write("game.jar", 3000);
    Loaded(host_ + "/game.jad");
    const std::uint32_t first = SimMidletInstall();
    ASSERT_NE(first, SIM_NO_FILE);
    // Installs the same suite again without changing the URL, to show that a new folder replaces
    // the first one and does not join it.
    const std::uint32_t second = SimMidletInstall();
    ASSERT_NE(second, SIM_NO_FILE);
    EXPECT_EQ(MidletFolders(), std::vector<std::uint32_t>{second}) << "the earlier folder is gone";
    const auto files = Files(second);
    // Files are listed by name, so the descriptor comes before the archive: the names differ first
    // at 'd' and 'r'.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "game.jad");
    EXPECT_EQ(files[0].type, SIM_FILE_JAD);
    EXPECT_EQ(files[0].data, jad);
    EXPECT_EQ(files[1].name, "game.jar");
    EXPECT_EQ(files[1].type, SIM_FILE_JAR);
    EXPECT_EQ(files[1].data, jar);
    EXPECT_NE(SimFindFileOfType(SIM_FILE_JAR, second), SIM_NO_FILE);
    EXPECT_EQ(SimFindFileOfType(SIM_FILE_RECORD_STORE, second), SIM_NO_FILE);
}

using jam_test::RunCommand;

// The value of an attribute in a descriptor's bytes, "<none>" without it.
std::string Attribute(const std::vector<std::uint8_t>& data, const char* name) {
    char* text = jam_attr_text_normalise(reinterpret_cast<const char*>(data.data()),
                                         static_cast<std::uint32_t>(data.size()));
    char* value = text ? jam_jad_get_attribute_text(text, name, 0) : nullptr;
    // Copied into a string before the blocks are released. The placeholder makes a missing
    // attribute fail a comparison visibly instead of building a string from null.
    const std::string out = value ? value : "<none>";
    os_block_dealloc(value);
    os_block_dealloc(text);
    return out;
}

TEST_F(JavaSuiteTest, AnArchiveGetsADescriptorAndItsRecordStore) {
    // An archive made by the JDK's jar tool with a manifest of a suite.
    const std::string content = folder_.path + "/content";
    std::filesystem::create_directories(content);
    std::ofstream(content + "/readme.txt") << "a file of the suite";
    std::ofstream(folder_.path + "/manifest.txt") << "MIDlet-Name: Game\nMIDlet-Vendor: Us\nMIDlet-1: Game,,Hello\n";
    ASSERT_EQ(RunCommand(std::string(R740_JDK_BIN "/jar cfm ") + host_ + "/GAME.JAR " + folder_.path +
                         "/manifest.txt -C " + content + " ."),
              "");
    // Taken from the finished archive, because its compressed size is not known beforehand. It is
    // checked against both the stored length and the descriptor's size attribute.
    const auto jar_size = std::filesystem::file_size(host_ + "/GAME.JAR");
    const std::string rundir = folder_.path + "/run";
    // The record store is looked up under the run directory in a folder named after the archive,
    // so this path, the file in it and the property must exist before the installation.
    std::filesystem::create_directories(rundir + "/jam-apps/GAME.JAR");
    std::ofstream(rundir + "/jam-apps/GAME.JAR/RMS") << "records";
    SimConfigGet()->SetString("rundir", rundir.c_str(), 0);
    Loaded(host_ + "/GAME.JAR");
    const std::uint32_t folder = SimMidletInstall();
    std::vector<Stored> files = Files(folder);
    // Sorted by type so that the indexes below do not depend on how the name order treats the case
    // of GAME.JAR and Game.jad. The checks rely on the type values rising from descriptor to
    // archive to record store.
    std::sort(files.begin(), files.end(), [](const Stored& a, const Stored& b) { return a.type < b.type; });
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "Game.jad") << "named after the suite";
    EXPECT_EQ(files[0].type, SIM_FILE_JAD);
    EXPECT_EQ(Attribute(files[0].data, "MIDlet-Name"), "Game");
    EXPECT_EQ(Attribute(files[0].data, "MIDlet-1"), "Game,,Hello");
    // The made descriptor points back to the archive's path on the PC, not to the copy in the
    // phone.
    EXPECT_EQ(Attribute(files[0].data, "MIDlet-Jar-URL"), host_ + "/GAME.JAR");
    EXPECT_EQ(Attribute(files[0].data, "MIDlet-Jar-Size"), std::to_string(jar_size));
    EXPECT_EQ(files[1].name, "GAME.JAR");
    EXPECT_EQ(files[1].type, SIM_FILE_JAR);
    EXPECT_EQ(files[1].data.size(), jar_size);
    EXPECT_EQ(files[2].name, "RMS");
    EXPECT_EQ(files[2].type, SIM_FILE_RECORD_STORE);
    EXPECT_EQ(std::string(files[2].data.begin(), files[2].data.end()), "records");
}

// The pattern bytes start with 9, the name's length, so the file lacks the ZIP signature and has
// no manifest to build a descriptor from. The archive itself is stored all the same.
TEST_F(JavaSuiteTest, AnArchiveWithoutAManifestGetsNoDescriptor) {
    Write("other.jar", 500);  // not a ZIP file
    Loaded(host_ + "/other.jar");
    const std::uint32_t folder = SimMidletInstall();
    const auto files = Files(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "other.jar");
    EXPECT_EQ(SimFindFileOfType(SIM_FILE_JAD, folder), SIM_NO_FILE);
}

TEST_F(JavaSuiteTest, SizesTypesAndPaths) {
    // The limit is inclusive: a file of exactly this size is stored without a warning, and one
    // more byte is refused with one.
    Write("limit.jar", SIM_JAM_FILE_LIMIT);
    Write("over.jar", SIM_JAM_FILE_LIMIT + 1);
    Write("x.jad", 10);
    // Folder names are 16-bit units ended by a zero unit.
    std::uint16_t name[] = {'T', 0};
    const std::uint32_t folder = SimJamFolderCreate(name);
    ASSERT_NE(folder, SIM_NO_FILE);
    EXPECT_NE(SimJamStoreFile((host_ + "/limit.jar").c_str(), SIM_FILE_JAR, folder), SIM_NO_FILE);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(SimJamStoreFile((host_ + "/over.jar").c_str(), SIM_FILE_JAR, folder), SIM_NO_FILE);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Exceeded maximum size limit"});
    // The refused file leaves no entry behind, not even an empty one.
    EXPECT_EQ(Files(folder).size(), 1u);
    // A descriptor's name takes only the descriptor type, and so on.
    const struct {
        std::string path;
        std::uint32_t type;
        bool stored;
    } cases[] = {
        {host_ + "/x.jad", SIM_FILE_JAR, false},
        {host_ + "/limit.jar", SIM_FILE_JAD, false},
        {host_ + "/x.jad", SIM_FILE_JAD, true},
        {host_ + "/missing.jad", SIM_FILE_JAD, false},
        {host_, SIM_FILE_RECORD_STORE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimJamStoreFile(c.path.c_str(), c.type, folder) != SIM_NO_FILE, c.stored) << c.path;
    EXPECT_EQ(SimJamStoreFile(nullptr, SIM_FILE_JAD, folder), SIM_NO_FILE);

    // Of these paths, only the one with a leading slash counts as absolute: a drive letter does
    // not make a path absolute, and null counts as relative.
    for (const auto& [path, relative] : std::vector<std::pair<const char*, int>>{
             {"/suites/game.jar", 0}, {"suites/game.jar", 1}, {"", 1}, {"C:\\suites\\game.jar", 1}, {nullptr, 1}})
        EXPECT_EQ(SimIsRelativePath(path), relative) << (path ? path : "null");
}

// ---- Class path source ----

class ClassPathTest : public JavaSuiteTest {
protected:
    void SetUp() override {
        JavaSuiteTest::SetUp();
        SimConfigGet()->SetString("classpath", "", 0);
    }
    void TearDown() override {
        // Destroyed while the services it was created on are still running, before the base class
        // stops them.
        SimClassPathSourceDestroy(&source_);
        SimConfigGet()->SetString("classpath", "", 0);
        JavaSuiteTest::TearDown();
    }
    // A class `Hello` printing `greeting`, compiled by javac into `classes`.
    void Compile(const std::string& classes, const std::string& greeting) const {
        std::filesystem::create_directories(classes);
        std::ofstream(classes + "/Hello.java")
            << "public class Hello { public static void main(String[] a) { System.out.println(\"" << greeting
            << "\"); } }\n";
        // A failed ASSERT returns from this helper only; the calling test goes on and fails at a
        // later check.
        ASSERT_EQ(RunCommand(std::string(R740_JDK_BIN "/javac --release 8 -nowarn -d ") + classes + " " + classes +
                      "/Hello.java"),
                  "");
        // The archives take in the whole folder, so the source file is removed to leave only the
        // compiled class.
        std::filesystem::remove(classes + "/Hello.java");
    }
    // An archive made by the JDK's jar tool of a compiled `Hello`.
    std::vector<std::uint8_t> Archive(const std::string& name, const std::string& greeting) const {
        // One build folder per archive name, so the classes of two archives do not mix.
        const std::string classes = folder_.path + "/build-" + name;
        Compile(classes, greeting);
        const std::string path = host_ + "/" + name;
        EXPECT_EQ(RunCommand(std::string(R740_JDK_BIN "/jar cf ") + path + " -C " + classes + " ."), "");
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What a Java VM prints running `Hello` from a class path element.
    std::string RunHello(std::uint32_t kind, const void* data, std::uint32_t length) const {
        std::string element;
        // The data's meaning follows the kind: for a folder it is a zero-terminated path and the
        // length is not used, for an archive it is the file's bytes, written out so that the VM
        // can open them.
        if (kind == SIM_CLASS_PATH_FOLDER) {
            element = static_cast<const char*>(data);
        } else {
            element = folder_.path + "/element.jar";
            std::ofstream(element, std::ios::binary)
                .write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
        }
        return RunCommand(std::string(R740_JDK_BIN "/java -Xshare:off -cp ") + element + " Hello");
    }
    SimClassPathSource* Create() {
        // Lets a test create a source again after changing its inputs without leaking the previous
        // one.
        SimClassPathSourceDestroy(&source_);
        source_ = SimClassPathSourceCreate("unused");
        return source_;
    }
    // Looks into the source's state directly, as the tests compare the joined text before any
    // element is opened.
    std::string Text() const { return source_ && source_->state->text ? source_->state->text : "<none>"; }

    SimClassPathSource* source_ = nullptr;
};

TEST_F(ClassPathTest, TheSuitesArchiveIsTheOnlySourceAndRunsInAJavaVm) {
    // The archive and the folder hold the same class with different greetings, so the VM's output
    // tells which one was delivered.
    const auto jar = Archive("game.jar", "from the suite");
    std::ofstream(host_ + "/game.jad") << "MIDlet-Name: Game\r\nMIDlet-Jar-URL: game.jar\r\n";
    Compile(folder_.path + "/classes", "from the folder");
    SimConfigGet()->SetString("classpath", (folder_.path + "/classes").c_str(), 0);
    Loaded(host_ + "/game.jad");
    std::uint16_t name[] = {'S', 0};
    const std::uint32_t folder = SimJamFolderCreate(name);
    ASSERT_NE(Create(), nullptr);
    const SimClassPathOps& ops = *source_->ops;
    // The order is the property, the archive named after the descriptor, then the descriptor's own
    // jar URL resolved against its folder. Both of the last two are game.jar here, and the
    // duplicate is kept, which makes the count 3.
    EXPECT_EQ(Text(), folder_.path + "/classes;" + host_ + "/game.jar;" + host_ + "/game.jar");
    EXPECT_EQ(ops.Count(source_), 3);
    ops.SetFolder(source_, folder);
    EXPECT_EQ(ops.GetFolder(source_), folder);
    EXPECT_EQ(ops.Ready(source_), 1);

    // The empty folder gets the descriptor and the archive once each.
    const std::uint32_t jad = ops.FindFile(source_, SIM_CLASS_PATH_FIND_DESCRIPTOR);
    ASSERT_NE(jad, SIM_NO_FILE);
    // The first call stores the descriptor in the folder; the second finds it there and returns
    // the same id.
    EXPECT_EQ(ops.FindFile(source_, SIM_CLASS_PATH_FIND_DESCRIPTOR), jad);
    EXPECT_EQ(ops.FindFile(source_, 1), SIM_NO_FILE);
    EXPECT_EQ(ops.FindFile(source_, 4), SIM_NO_FILE);

    std::uint32_t kind = 0, id = 0, length = 0;
    void* data = nullptr;
    ASSERT_EQ(ops.Open(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_FOUND);
    EXPECT_EQ(kind, SIM_CLASS_PATH_ARCHIVE);
    // An archive from the suite's folder carries its file id, unlike elements read from the PC,
    // which give SIM_NO_FILE.
    EXPECT_EQ(id, SimFindFileOfType(SIM_FILE_JAR, folder));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length),
              jar);
    EXPECT_EQ(RunHello(kind, data, length), "from the suite\n");
    // Data read from the phone's file system is freed with fs_free; elements read from the PC are
    // freed with os_block_dealloc, as in the next test.
    fs_free(data);
    // Nothing follows the suite's archive, not even the property's folder.
    EXPECT_EQ(ops.NextElement(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_END);
    EXPECT_EQ(Files(folder).size(), 2u) << "stored once each";

    // Without the outputs nothing is read.
    EXPECT_EQ(ops.Open(source_, &kind, &id, nullptr, nullptr), SIM_CLASS_PATH_FOUND);

    // Destroying frees the object, its state and its text.
    SimClassPathSource* object = source_;
    // Saved before the destruction, which clears the fixture's pointer. Afterwards the addresses
    // are only looked up in the allocator, not dereferenced.
    SimClassPathState* state = source_->state;
    char* text = state->text;
    SimClassPathSourceDestroy(&source_);
    EXPECT_EQ(source_, nullptr);
    EXPECT_FALSE(os_block_known(object));
    EXPECT_FALSE(os_block_known(state));
    EXPECT_FALSE(os_block_known(text));
    // Destroying again through a cleared pointer, or passing no pointer at all, must do nothing.
    SimClassPathSourceDestroy(&source_);
    SimClassPathSourceDestroy(nullptr);
}

TEST_F(ClassPathTest, WithoutASuiteArchiveTheElementsComeInTurn) {
    const std::string classes = folder_.path + "/classes";
    Compile(classes, "from the folder");
    const auto lib = Archive("lib.jar", "from the library");
    // The doubled semicolon leaves an empty piece that is not counted: the classes folder, the
    // missing path and lib.jar make three, and gone.jar, derived from the loaded descriptor's
    // name, makes the 4 expected below.
    SimConfigGet()->SetString("classpath", (classes + ";" + host_ + "/missing;;" + host_ + "/lib.jar").c_str(), 0);
    Loaded(host_ + "/gone.jad");  // neither it nor its archive exists
    std::uint16_t name[] = {'E', 0};
    const std::uint32_t folder = SimJamFolderCreate(name);
    ASSERT_NE(Create(), nullptr);
    const SimClassPathOps& ops = *source_->ops;
    ops.SetFolder(source_, folder);
    EXPECT_EQ(ops.Count(source_), 4);

    std::uint32_t kind = 0, id = 0, length = 0;
    void* data = nullptr;
    ASSERT_EQ(ops.Open(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_FOUND);
    EXPECT_EQ(kind, SIM_CLASS_PATH_FOLDER);
    EXPECT_EQ(id, SIM_NO_FILE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data)), classes);
    // The length leaves out the terminator, although the path is zero-terminated.
    EXPECT_EQ(length, classes.size());
    EXPECT_EQ(RunHello(kind, data, length), "from the folder\n");
    os_block_dealloc(data);

    // The missing element is skipped; the archive is read whole.
    ASSERT_EQ(ops.NextElement(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_FOUND);
    EXPECT_EQ(kind, SIM_CLASS_PATH_ARCHIVE);
    EXPECT_EQ(id, SIM_NO_FILE);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length),
              lib);
    EXPECT_EQ(RunHello(kind, data, length), "from the library\n");
    os_block_dealloc(data);
    EXPECT_EQ(ops.NextElement(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_END);
    // The end is stable: asking again after it neither wraps round nor fails.
    EXPECT_EQ(ops.NextElement(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_END);
    EXPECT_TRUE(Files(folder).empty()) << "nothing to store";

    // Open starts again from the first element.
    ASSERT_EQ(ops.Open(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_FOUND);
    EXPECT_EQ(kind, SIM_CLASS_PATH_FOLDER);
    // Each successful open hands over a new block, so this one is freed like the first.
    os_block_dealloc(data);

    // Nothing at all: no element, nothing found.
    SimConfigGet()->SetString("classpath", "", 0);
    Loaded("");
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(source_->ops->Count(source_), 0);
    // Opening an empty list is an error, which differs from the end reported after the last of
    // some elements.
    EXPECT_EQ(source_->ops->Open(source_, &kind, &id, &length, &data), SIM_CLASS_PATH_ERROR);
}

TEST_F(ClassPathTest, TheTextFromThePropertyAndTheDescriptor) {
    // Longer than the 999 characters kept of the property, so the last case shows the cut: 1200
    // characters go in, 999 come out, and the separator and the archive still follow whole.
    const std::string longProperty(1200, 'p');
    // The archive beside the descriptor is listed even when the descriptor names another one or
    // does not exist, and its extension follows the descriptor's case, so GAME.JAD gives GAME.JAR.
    // A loaded archive appears once, as itself. In the cut case the archive also appears once, not
    // twice as in the first case.
    const struct {
        const char* what;
        std::string property;
        std::string loaded;
        std::string descriptor;  // written to `loaded` when not empty
        std::string text;
    } cases[] = {
        {"relative URL", "", host_ + "/game.jad", "MIDlet-Jar-URL: game.jar\n",
         host_ + "/game.jar;" + host_ + "/game.jar"},
        {"absolute URL kept", "/lib", host_ + "/game.jad", "MIDlet-Jar-URL: /libs/other.jar\n",
         "/lib;" + host_ + "/game.jar;/libs/other.jar"},
        {"upper-case descriptor", "", host_ + "/GAME.JAD", "MIDlet-Name: x\n", host_ + "/GAME.JAR"},
        {"no URL", "/a;/b", host_ + "/plain.jad", "MIDlet-Name: x\n", "/a;/b;" + host_ + "/plain.jar"},
        {"archive loaded", "", host_ + "/app.jar", "PK\x03\x04 not a descriptor", host_ + "/app.jar"},
        {"descriptor missing", "", host_ + "/none.jad", "", host_ + "/none.jar"},
        {"cut at 999", longProperty, host_ + "/game.jad", "MIDlet-Jar-URL: game.jar\n",
         longProperty.substr(0, 999) + ";" + host_ + "/game.jar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases share game.jad, so the file of the previous one is removed; the case
        // without a descriptor needs the file to be absent.
        std::filesystem::remove(c.loaded);
        if (!c.descriptor.empty()) std::ofstream(c.loaded, std::ios::binary) << c.descriptor;
        SimConfigGet()->SetString("classpath", c.property.c_str(), 0);
        Loaded(c.loaded);
        ASSERT_NE(Create(), nullptr);
        EXPECT_EQ(Text(), c.text);
    }
}

// ---- Sockets ----

TEST(JavaSockets, LoopbackEchoAndErrors) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one at the bind; getsockname then
    // reports it for the client.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const int port = ntohs(a.sin_port);
    // Serves one connection and ends when the client closes it, so the join below returns only
    // after SimSocketClose.
    std::thread echo([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        char buffer[64];
        ssize_t n;
        while ((n = ::recv(c, buffer, sizeof buffer, 0)) > 0) ::send(c, buffer, static_cast<std::size_t>(n), 0);
        ::close(c);
    });
    SimSocketInit();
    const char* exception = nullptr;
    const int s = SimSocketOpen("127.0.0.1", port, &exception);
    ASSERT_GE(s, 0);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(SimSocketWrite(s, "hello", 5), 5);
    char back[5];
    int got = 0;
    // TCP may deliver the five bytes in pieces, for example 2 and then 3, so reading goes on until
    // all have come.
    while (got < 5) {
        const int n = SimSocketRead(s, back + got, 5 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(std::string(back, 5), "hello");
    EXPECT_EQ(SimSocketClose(s), 0);
    echo.join();
    ::close(listener);

    // Nothing listens now: refused, with WinSock's number.
    EXPECT_EQ(SimSocketOpen("127.0.0.1", port, &exception), -1);
    EXPECT_STREQ(exception, "java/io/IOException");
    EXPECT_EQ(SimSocketLastError(), WSAECONNREFUSED);
    // A bad descriptor must fail by itself and replace the refused connection's error number.
    EXPECT_EQ(SimSocketRead(-1, back, 1), -1);
    EXPECT_EQ(SimSocketLastError(), 10009);  // a bad descriptor

    // A name that does not resolve.
    host::resolver_set([](const char*, host::HostEntry*) { return WSAHOST_NOT_FOUND; });
    EXPECT_EQ(SimHostAddress("nowhere.example"), -1);
    EXPECT_EQ(SimSocketOpen("nowhere.example", 80, &exception), -1);
    // An unresolved name raises a different Java exception from a refused connection, which gave
    // java/io/IOException above.
    EXPECT_STREQ(exception, "javax/microedition/io/ConnectionNotFoundException");
    host::resolver_set(nullptr);
    EXPECT_EQ(SimHostAddress("127.0.0.1"), static_cast<std::int32_t>(htonl(INADDR_LOOPBACK)));
}

}  // namespace
