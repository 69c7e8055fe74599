// Java suites opened on the PC copied into the phone's file system (on the
// file services started on a fresh data folder), and the Java networking
// natives' sockets on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "JamJad.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "SimJavaSockets.h"
#include "SimJavaSuite.h"
#include "fs.h"
#include "host/winsock.h"
#include "os_mem.h"
#include "pmm_test_folder.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_warnings;
void OnWarning(const char* text) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_warnings.emplace_back(text);
}

struct Stored {
    std::string name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

class JavaSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        fs_content_preload();
        host_ = folder_.path + "/suites";
        std::filesystem::create_directories(host_);
        DeviceWarningSetHook(OnWarning);
        std::lock_guard<std::mutex> guard(g_lock);
        g_warnings.clear();
    }
    void TearDown() override {
        DeviceWarningSetHook(nullptr);
        SimConfigGet()->SetString("rundir", "", 0);
        fs_stop();
        pmm_stop();
    }

    std::vector<std::uint8_t> Write(const std::string& name, std::size_t size) const {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + name.size());
        std::ofstream(host_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        return bytes;
    }
    static void Loaded(const std::string& path) {
        std::snprintf(SimLastLoadedUrl(), SIM_LAST_URL_BYTES, "%s", path.c_str());
    }
    static std::vector<Stored> Files(std::uint32_t folder) {
        std::vector<Stored> out;
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        EXPECT_EQ(fs_folder_list(folder, 0, 0, nullptr, FS_SORT_NAME_UP, nullptr, &count, &ids), FS_OK);
        for (std::uint32_t i = 0; i < count; ++i) {
            void* block = nullptr;
            std::uint32_t size = 0;
            EXPECT_EQ(fs_record_read(ids[i], FS_RECORD_ENTRY, &block, &size), FS_OK);
            fs_entry e;
            std::memcpy(&e, block, sizeof e);
            fs_free(block);
            Stored s;
            for (unsigned u = 0; u < FS_NAME_UNITS && e.name[u]; ++u) s.name += static_cast<char>(e.name[u]);
            s.type = e.type;
            void* data = nullptr;
            std::uint32_t length = 0;
            if (fs_entry_info_get(ids[i], &length, &data) == FS_OK && data) {
                s.data.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
                fs_free(data);
            }
            out.push_back(s);
        }
        if (ids) fs_free(ids);
        return out;
    }
    static std::vector<std::uint32_t> MidletFolders() {
        std::vector<std::uint32_t> out;
        std::uint32_t count = 0;
        fs_id* ids = nullptr;
        EXPECT_EQ(fs_folder_list(FS_TEMP_MEMORY, 0, 0, nullptr, FS_SORT_STORED, nullptr, &count, &ids), FS_OK);
        for (std::uint32_t i = 0; i < count; ++i) {
            void* block = nullptr;
            std::uint32_t size = 0;
            fs_record_read(ids[i], FS_RECORD_ENTRY, &block, &size);
            fs_entry e;
            std::memcpy(&e, block, sizeof e);
            fs_free(block);
            std::string name;
            for (unsigned u = 0; u < FS_NAME_UNITS && e.name[u]; ++u) name += static_cast<char>(e.name[u]);
            if (name == "MIDLET") out.push_back(ids[i]);
        }
        if (ids) fs_free(ids);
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
    const std::uint32_t second = SimMidletInstall();
    ASSERT_NE(second, SIM_NO_FILE);
    EXPECT_EQ(MidletFolders(), std::vector<std::uint32_t>{second}) << "the earlier folder is gone";
    const auto files = Files(second);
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

TEST_F(JavaSuiteTest, AnArchiveGetsADescriptorAndItsRecordStore) {
    Write("GAME.JAR", 500);
    const std::string rundir = folder_.path + "/run";
    std::filesystem::create_directories(rundir + "/jam-apps/GAME.JAR");
    std::ofstream(rundir + "/jam-apps/GAME.JAR/RMS") << "records";
    SimConfigGet()->SetString("rundir", rundir.c_str(), 0);
    Loaded(host_ + "/GAME.JAR");
    const auto before = jam_jad_from_jar_requests().size();
    const std::uint32_t folder = SimMidletInstall();
    const auto files = Files(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "GAME.JAR");
    EXPECT_EQ(files[1].name, "RMS");
    EXPECT_EQ(files[1].type, SIM_FILE_RECORD_STORE);
    EXPECT_EQ(std::string(files[1].data.begin(), files[1].data.end()), "records");
    const auto requests = jam_jad_from_jar_requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().url, host_ + "/GAME.JAR");
    EXPECT_EQ(requests.back().folder, folder);
    EXPECT_EQ(requests.back().jar, SimFindFileOfType(SIM_FILE_JAR, folder));
}

TEST_F(JavaSuiteTest, SizesTypesAndPaths) {
    Write("limit.jar", SIM_JAM_FILE_LIMIT);
    Write("over.jar", SIM_JAM_FILE_LIMIT + 1);
    Write("x.jad", 10);
    std::uint16_t name[] = {'T', 0};
    const std::uint32_t folder = SimJamFolderCreate(name);
    ASSERT_NE(folder, SIM_NO_FILE);
    EXPECT_NE(SimJamStoreFile((host_ + "/limit.jar").c_str(), SIM_FILE_JAR, folder), SIM_NO_FILE);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(SimJamStoreFile((host_ + "/over.jar").c_str(), SIM_FILE_JAR, folder), SIM_NO_FILE);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Exceeded maximum size limit"});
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

    for (const auto& [path, relative] : std::vector<std::pair<const char*, int>>{
             {"/suites/game.jar", 0}, {"suites/game.jar", 1}, {"", 1}, {"C:\\suites\\game.jar", 1}, {nullptr, 1}})
        EXPECT_EQ(SimIsRelativePath(path), relative) << (path ? path : "null");
}

// ---- Sockets ----

TEST(JavaSockets, LoopbackEchoAndErrors) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const int port = ntohs(a.sin_port);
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
    EXPECT_EQ(SimSocketRead(-1, back, 1), -1);
    EXPECT_EQ(SimSocketLastError(), 10009);  // a bad descriptor

    // A name that does not resolve.
    host::resolver_set([](const char*, host::HostEntry*) { return WSAHOST_NOT_FOUND; });
    EXPECT_EQ(SimHostAddress("nowhere.example"), -1);
    EXPECT_EQ(SimSocketOpen("nowhere.example", 80, &exception), -1);
    EXPECT_STREQ(exception, "javax/microedition/io/ConnectionNotFoundException");
    host::resolver_set(nullptr);
    EXPECT_EQ(SimHostAddress("127.0.0.1"), static_cast<std::int32_t>(htonl(INADDR_LOOPBACK)));
}

}  // namespace
