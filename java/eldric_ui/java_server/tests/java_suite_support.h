// MIDlet suites compiled at test time for the Java server's tests.
#pragma once

#include "kernel_harness.h"
#include "os.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace java_test {

// A folder of its own under /tmp (`/tmp/<stem>_XXXXXX`) for a test's suites
// and logs; removed with everything in it at the end. `path` is empty when
// it could not be made.
struct TempFolder {
    std::string path;
    explicit TempFolder(const std::string& stem);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

struct SuiteFiles {
    std::string jad, jar;
};

// A suite of one MIDlet class: the class compiled by the JDK's javac, its JAR
// `<stem>.jar` made by `jar` with a manifest, and its descriptor `<stem>.jad`
// whose lines end in `eol`. `bad`: a malformed class file put into the JAR
// beside it; `resources`: files (name, copied from) put into the JAR's root.
// A failed step is a test failure.
SuiteFiles MakeSuite(const std::string& dir, const std::string& cls, const std::string& source,
                     bool bad = false, const std::vector<std::pair<std::string, std::string>>& resources = {},
                     const std::string& stem = "s", const char* eol = "\r\n");

// Stores a suite in "applications" as the phone stores one; without its
// descriptor when `jar_only`. Its id, or JAM_NO_SUITE.
std::uint32_t InstallSuite(const SuiteFiles& files, bool jar_only = false);

// The state-control task's ports of a booted test on `state_lists`
// (MtcBootPortsUse): each group start is recorded as "start <id> =
// <result>", the end of a state switch goes to `task` as the message
// `done`. BootPortsDone puts the controller back.
void BootPortsUse(const std::uint16_t* const* state_lists, os_task_id task, SimWord done);
std::vector<std::string> BootGroupStarts();
void BootPortsDone();

// Puts the phone's own Java task and state-control task (at priority 20)
// with their timers into `t`; answers the Java task's id (0 when the
// phone's tables lack it).
os_task_id AddJavaAndStateTasks(kt::Tables& t);

}  // namespace java_test
