/*
 * Scripts the download delegate's test hooks so that a started download waits until Answer ends
 * it; Hold comes first, since it clears earlier starts and turns waiting on.
 */
#include "java_download_control.h"

#include "JavaDownloadDeleg.h"

namespace download_control {

void Hold() {
    JavaDownloadResetForTest();
    JavaDownloadScriptForTest(JavaDownloadExit{}, true);
}

bool Answer(std::uint32_t reason) {
    JavaDownloadExit exit{};
    exit.reason = reason;
    JavaDownloadScriptForTest(exit, true);
    return JavaDownloadAnswerForTest();
}

std::size_t Started() { return JavaDownloadStartsForTest().size(); }
int Alive() { return JavaDownloadAliveForTest(); }
void Reset() { JavaDownloadResetForTest(); }

}  // namespace download_control
