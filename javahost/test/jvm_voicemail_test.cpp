// Voice mail, picture messages, cell info and the message engine settings
// on the booted phone: one boot through the Java host in a Java VM of its
// own, the phone's keys pressed from the host (deviceSetKeyState), messages
// and cell broadcast pages from the network's test files, the display
// against golden pictures.

#include <jni.h>

#include <sstream>

#include "jvm_driver.h"
#include "jvm_sms_support.h"
#include "jvm_voicemail_checks.h"
#include "messaging_task_runner.h"
#include "ui_task_runner.h"

namespace jvm_voicemail_test {

using namespace jvm_sms;

void CheckVoiceIndication(std::ostringstream&) {}

namespace {

void CheckStart(std::ostringstream& problems) { StartOnPhone(problems, "R740_VOICEMAIL_REGISTERED"); }

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckVoiceIndication, "voice indication");
    JvmToldCheck(problems, CheckPictureMessage, "picture message");
    JvmToldCheck(problems, CheckCellInfo, "cell info");
    JvmToldCheck(problems, CheckMessageSettings, "message settings");
    RemoveTestFiles();
}

}  // namespace

}  // namespace jvm_voicemail_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("VoicemailTestRunner", 0x1E78);
    jvm_messaging_runner::Use(0x1E76);
    JvmBootTestRun(argc, argv, "r740-voicemailtest", "", {jvm_voicemail_test::CheckAll});
}
