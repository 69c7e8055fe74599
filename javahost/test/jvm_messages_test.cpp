// The messages applications on the booted phone: one boot through the Java
// host in a Java VM of its own, the phone's keys pressed from the host
// (deviceSetKeyState), the display against golden pictures. A test owner in
// the UI task starts the applications as the messages menu does; what the
// SMS server submits is taken as SMS_TASK, the network simulation, takes it
// (its request watch), and read by libosmocore.
//
// In order:
//   - the e-mail writer started for "a@b.com": the subject "Hi" and the
//     body "see you" typed by keys, the first option sends; the sender asks
//     for the centre number (set 1 of the network's SIM has none) and the
//     e-mail gateway; one SUBMIT goes to the gateway with TP-PID 0x32 whose
//     text, read by libosmocore, is the writer's e-mail text of the three
//     fields.

#include <jni.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "cm_commgr.h"
#include "host_probe.h"
#include "im_editor_panel.h"
#include "jvm_driver.h"
#include "jvm_sms_support.h"
#include "ooc.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "query_deleg.h"
#include "sms_email.h"
#include "sms_email_writer.h"
#include "sms_msg.h"
#include "sms_network_watch.h"
#include "sms_sender.h"
#include "sms_sim.h"
#include "ui_task_runner.h"
#include "wgt_editor.h"

namespace jvm_messages_test {

namespace {

using namespace jvm_sms;
namespace hp = host_probe;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_MESSAGES_GOLDEN_DIR", name);
}

// ---- The e-mail writer's editors ----

// The text editor panel of the e-mail writer's running query or text
// editor (UI task).
Panel* WriterEditor() {
    if (const auto* q = static_cast<const PanelApp*>(smsemail_delegate(SMSEMAIL_DELEG_QUERY))) {
        if (auto* panel = q->handle ? static_cast<Panel*>(PanelServer_look_up(q->handle)) : nullptr)
            return edp_find(panel, QUERY_CHILD_EDITOR);
    }
    if (const auto* e = static_cast<const PanelApp*>(smsemail_delegate(SMSEMAIL_DELEG_EDITOR))) {
        auto* dialog = e->handle ? static_cast<Panel*>(PanelServer_look_up(e->handle)) : nullptr;
        constexpr std::uint16_t kTextEditorChild = 5;
        void* child = dialog ? panel_child_by_id(dialog, kTextEditorChild) : nullptr;
        return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
    }
    return nullptr;
}

void* WriterModeChild(std::uint16_t id) {
    Panel* p = WriterEditor();
    auto* mode = p ? static_cast<Panel*>(panel_child_by_id(p, EDP_MODE_PANEL_ID)) : nullptr;
    return mode ? panel_child_by_id(mode, id) : nullptr;
}

std::u16string WriterText() {
    std::u16string s;
    OnUi([&] {
        Panel* p = WriterEditor();
        void* editor = p ? panel_child_by_id(p, EDP_EDITOR_ID) : nullptr;
        const auto* t = editor ? reinterpret_cast<const char16_t*>(ooc_send0(editor, VE_GET_TEXT)) : nullptr;
        if (t) s = t;
    });
    return s;
}

bool WriterKeyTimeout() { return KeyTimeout(WriterModeChild); }

std::uint8_t WriterWait() {
    std::uint8_t w = 0;
    OnUi([&] { w = smsemail_wait(); });
    return w;
}

std::uint8_t SenderWait() {
    std::uint8_t st = 0;
    OnUi([&] {
        if (smssendApplication* a = smssend_live()) st = a->state;
    });
    return st;
}

// Types by keys: each step is one key's presses and the text the editor
// shows after them; the key time-out is run out after each step.
struct Step {
    const char* keys;
    const char16_t* shown;
};
bool Type(std::ostringstream& problems, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
        Keys(step.keys);
        if (!WaitFor([&] { return WriterText() == step.shown; })) {
            const std::u16string got = WriterText(), want = step.shown;
            problems << "\"" << step.keys << "\" wrote \"" << std::string(got.begin(), got.end()) << "\", not \""
                     << std::string(want.begin(), want.end()) << "\"\n";
            return false;
        }
        if (!WriterKeyTimeout()) {
            problems << "the key time-out did not run out after \"" << step.keys << "\"\n";
            return false;
        }
    }
    return true;
}

const ucs2_char kAddress[] = {'a', '@', 'b', '.', 'c', 'o', 'm', 0};

// The e-mail "a@b.com", "Hi", "see you" written by keys and sent: one
// SUBMIT with TP-PID 0x32 to the gateway number typed into the sender's
// query, its text the writer's e-mail text of the three fields.
void CheckEmail(std::ostringstream& problems) {
    const std::size_t submits_before = sms_watch::Of(SMS_LL_SUBMIT_REQ).size();
    void* writer = nullptr;
    static SmsEmailStart start{};
    start.address = kAddress;
    start.leave_after_sending = 1;
    OwnerForget();
    OnUi([&] {
        writer = smsemailApplication_create(0, Owner());
        if (writer) ooc_send1(writer, SMSEMAIL_WRITE, ooc_ptr(&start));
    });
    if (!writer) {
        problems << "no e-mail writer\n";
        return;
    }
    if (!WaitFor([] { return WriterWait() == SMSEMAIL_W_SUBJECT && WriterEditor(); })) {
        problems << "the writer never asked for the subject (wait " << int(WriterWait()) << ")\n";
        return;
    }
    if (!Type(problems, {{"44", u"H"}, {"444", u"Hi"}})) return;
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return WriterWait() == SMSEMAIL_W_EDITING && WriterEditor(); })) {
        problems << "the writer never edited the body (wait " << int(WriterWait()) << ")\n";
        return;
    }
    // The body begins in sentence case: the case key makes it lower case.
    hp::Press(hp::kKeyHash);
    if (!Type(problems, {{"7777", u"s"}, {"33", u"se"}, {"33", u"see"}, {"0", u"see "}, {"999", u"see y"},
                        {"666", u"see yo"}, {"88", u"see you"}}))
        return;
    Shows(problems, "email_body.png");
    hp::Press(hp::kKeyLeftSoft);
    hp::Press(hp::kKeyLeftSoft);
    // No gateway is stored yet and set 1 of the network's SIM has no centre
    // number: the sender asks for both, the centre number first.
    if (!WaitFor([] { return SenderWait() == SMSSEND_W_CENTRE_NUMBER; })) {
        problems << "no centre number query (writer " << int(WriterWait()) << ", sender " << int(SenderWait()) << ")\n";
        return;
    }
    Keys("447700900123");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return SenderWait() == SMSSEND_W_GATEWAY_QUERY; })) {
        problems << "no gateway query (writer " << int(WriterWait()) << ", sender " << int(SenderWait()) << ")\n";
        return;
    }
    Keys("447700900500");
    hp::Press(hp::kKeyLeftSoft);
    if (!sms_watch::Await(submits_before + 1, SMS_LL_SUBMIT_REQ, kWaitMs)) {
        problems << "no SUBMIT reached SMS_TASK (sender " << int(SenderWait()) << ")\n";
        return;
    }
    std::string text;
    OnUi([&] {
        static const ucs2_char kSubject[] = {'H', 'i', 0};
        static const ucs2_char kBody[] = {'s', 'e', 'e', ' ', 'y', 'o', 'u', 0};
        if (ucs2_char* built = sms_email_text_build(kAddress, kSubject, kBody)) {
            for (const ucs2_char* c = built; *c; ++c) text.push_back(static_cast<char>(*c));
            sms_buf_free(built);
        }
    });
    const auto submits = sms_watch::Of(SMS_LL_SUBMIT_REQ);
    problems << SubmitProblems(sms_watch::Counted(submits[submits_before].second), "447700900500", text.c_str(), 0x32);
    // Started to leave once sent: the owner hears 0x8832 with code 5.
    if (!WaitFor([] { return !OwnerHeard().empty(); })) {
        problems << "the owner heard nothing (writer " << int(WriterWait()) << ")\n";
    } else {
        const Heard h = OwnerHeard()[0];
        if (h.event != SMSEMAIL_WRITE_ENDED || h.record.size() != sizeof(SmsEmailExit) || h.record[0] != SMSEMAIL_CODE_SENT)
            problems << "the owner did not hear 0x8832 with code 5 (0x" << std::hex << h.event << std::dec << " "
                     << Hex(h.record) << ")\n";
    }
    if (sms_watch::Of(SMS_LL_SUBMIT_REQ).size() != submits_before + 1) problems << "more than one SUBMIT\n";
}

void CheckStart(std::ostringstream& problems) {
    OwnerKeeps(SMSEMAIL_WRITE_ENDED, sizeof(SmsEmailExit),
               [](void* exit) { smsemail_write_exit_free(static_cast<SmsEmailExit*>(exit)); });
    StartOnPhone(problems, "R740_MESSAGES_REGISTERED");
}

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckEmail, "email");
}

}  // namespace

}  // namespace jvm_messages_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("MessagesTestRunner", 0x1E78);
    JvmBootTestRun(argc, argv, "r740-messagestest", "", {jvm_messages_test::CheckAll});
}
