// Stand-in for the Java download delegate java_download_delegApplication
// (over-the-air installation and update of a MIDlet suite; the real one
// comes with the Java downloads): created with its owner, it takes the start
// record of 0x7003, records it and answers 0x7004 with a pointer to an exit
// record that a test sets (by default: ended normally, nothing installed),
// then frees itself. At most one exists.
#pragma once

#include <cstdint>
#include <vector>

#include "java_deleg.h"
#include "ooc.h"
#include "ucs2.h"

// The start record of 0x7003 (the starter's; the delegate keeps a pointer).
struct JavaDownloadStart {
    std::uint32_t installed_folder;  // update: the installed suite's folder, else 0
    std::uint32_t kind;              // JAVA_DOWNLOAD_KIND_*
    const std::uint8_t* data;        // received content
    std::uint32_t length;
    const ucs2_char* url;            // of the content, or none
    const char* mime;                // MIME type of the content, or none
};
constexpr std::uint32_t JAVA_DOWNLOAD_KIND_UPDATE = 1;
constexpr std::uint32_t JAVA_DOWNLOAD_KIND_INSTALL = 2;

// The exit record of 0x7004 (the delegate's; the owner copies it).
struct JavaDownloadExit {
    std::uint32_t reason;            // JAVA_DOWNLOAD_EXIT_*
    std::uint8_t jar_loaded;         // a JAR was downloaded
    std::uint8_t already_latest;     // the installed version was not older
    std::uint8_t installed;          // the installer stored the suite
};
constexpr std::uint32_t JAVA_DOWNLOAD_EXIT_NORMAL = 0;
constexpr std::uint32_t JAVA_DOWNLOAD_EXIT_ENDED = 2;

// None while one exists.
void* java_download_delegApplication_Create(OocWord object, void* owner);

// ---- Test hooks (UI task) ----
// The exit record the next downloads answer; with `hold` they wait for
// JavaDownloadAnswerForTest instead of answering at once.
void JavaDownloadScriptForTest(const JavaDownloadExit& exit, bool hold = false);
// Answers the waiting download with the scripted record; false when none waits.
bool JavaDownloadAnswerForTest();
// The start records taken so far (their first two words), oldest first.
struct JavaDownloadStarted {
    std::uint32_t installed_folder;
    std::uint32_t kind;
};
std::vector<JavaDownloadStarted> JavaDownloadStartsForTest();
// Delegates alive; forgetting the starts and the script.
int JavaDownloadAliveForTest();
void JavaDownloadResetForTest();
