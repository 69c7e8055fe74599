// The command-line compiler as a user runs it: what it writes, what it
// refuses, and what it says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the built compiler as a child process and checks its exit status, its exact error text and
// the files it leaves behind. The fixture gives each test a folder of its own: SetUp makes it, the
// tests write sources and run the tool inside it, and TearDown deletes it with everything in it.
// The child's standard error goes through a file in that folder, which is read back once the child
// has ended.
extern char** environ;

namespace {

// status keeps -1 when the tool cannot be started or is ended by a signal, so such a run matches
// no exit status the tests expect.
struct ToolRun {
    int status = -1;
    std::string err;
};

// A missing file reads as an empty string, just like an empty one, so a test that needs the file
// to exist asks for a non-empty result.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat does not follow links, so a dangling symbolic link counts as present too.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class TessalyTool : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X characters in place,
        // which is why it gets a writable, terminated copy.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/wmlsc_test_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        dir_ = buffer.data();
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // Runs the tool with `args`; its exit status and standard error.
    ToolRun run(const std::vector<std::string>& args) const {
        const std::string errPath = path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Truncating on open keeps the messages of an earlier run in the same test out of this
        // result.
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all = {WMLSC_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `all`, so they are taken after the last insert,
        // which may move the strings, and `all` must live until the spawn.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ToolRun r;
        pid_t pid = 0;
        if (::posix_spawn(&pid, WMLSC_PATH, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        r.err = readAll(errPath);
        return r;
    }

    std::string dir_;
};

const char* const kSource = "extern function f() { return 1; }\n";

TEST_F(TessalyTool, WritesTheUnitBesideTheSourceOrWhereToldTo) {
    write("a.wmls", kSource);
    ToolRun r = run({path("a.wmls")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(readAll(path("a.wmlsc")).empty());
    r = run({"-o", path("b.out"), path("a.wmls")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readAll(path("b.out")), readAll(path("a.wmlsc")));
}

TEST_F(TessalyTool, AnOutputThatIsTheSourceIsRefusedAndTheSourceKept) {
    write("a.wmls", kSource);
    ASSERT_EQ(::symlink(path("a.wmls").c_str(), path("link.wmls").c_str()), 0);
    ASSERT_EQ(::link(path("a.wmls").c_str(), path("hard.wmls").c_str()), 0);
    // The same path, a detour through "/./", a symbolic link and a hard link: comparing path text
    // would catch only the first.
    for (const std::string& output : {path("a.wmls"), dir_ + "/./a.wmls", path("link.wmls"), path("hard.wmls")}) {
        SCOPED_TRACE(output);
        ToolRun r = run({path("a.wmls"), "-o", output});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, output + ": the output is the source file; nothing written\n");
        // Opening the output for writing would already empty it, so an intact source shows that
        // the refusal comes before the open.
        EXPECT_EQ(readAll(path("a.wmls")), kSource);
    }
}

TEST_F(TessalyTool, SaysWhatIsWrongWithTheFiles) {
    write("empty.wmls", "");
    write("a.wmls", kSource);
    ASSERT_EQ(::mkdir(path("dir.wmls").c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 1 means the compiler refused the source, status 2 that a file could not be read or
    // written.
    const Case cases[] = {
        {"empty source", {path("empty.wmls")}, 1, path("empty.wmls") + ": empty source\n"},
        {"directory as source", {path("dir.wmls"), "-o", path("x.wmlsc")}, 2,
         path("dir.wmls") + ": cannot read: Is a directory\n"},
        {"missing source", {path("none.wmls")}, 2, path("none.wmls") + ": cannot read: No such file or directory\n"},
        {"directory as output", {path("a.wmls"), "-o", path("dir.wmls")}, 2,
         path("dir.wmls") + ": cannot write: Is a directory\n"},
        {"output in a missing folder", {path("a.wmls"), "-o", path("no/a.wmlsc")}, 2,
         path("no/a.wmlsc") + ": cannot write: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    // This run had no -o, so the name checked is the one the tool derives from the source.
    EXPECT_FALSE(exists(path("empty.wmlsc")));
    EXPECT_FALSE(exists(path("x.wmlsc")));
}

}  // namespace
