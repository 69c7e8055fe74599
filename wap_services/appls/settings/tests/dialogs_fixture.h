// What the settings dialogs' tests share: the browser settings application
// started on a fresh store, its notes and the settings list's answers.
#pragma once

#include <cstddef>
#include <vector>

#include "brsett.h"
#include "dialog_harness.h"
#include "sett_dialogs.h"
#include "settings_recorder.h"
#include "wapsett_test_store.h"

namespace dialogs_test {

// On the UI task: the recorders, a freshly formatted store, no list shown,
// `reset` (the dialog stand-ins the test uses), then the application made
// and started; the records of its start cleared.
inline void Start(void (*reset)()) {
    using dialog_test::InUi;
    InUi([reset] {
        settings_test::Setup();
        ASSERT_TRUE(wapsett_test_store_anew());
        SettListDeleg_Shown().clear();
        reset();
        BrowserSett_Create(BROWSER_SETT_OBJECT);
        ooc_send1(BrowserSett_Get(), CL_LIFECYCLE, 0);
    });
    InUi([] { settings_test::Clear(); });
    dialog_test::ClearResults();
}

// The last note shown, closed as acknowledged (1) or with the end key (0).
inline void CloseNote(bool acknowledged = true) {
    dialog_test::InUi([=] { ooc_send(BrowserSett_Get(), PANELAPP_NOTIFIED, 65, acknowledged ? 2 : 1, 0); });
}

// The notes shown: their count and the last one's text (the notes service
// keeps the application's one note record).
inline std::size_t NotesShown() { return settings_test::NoteTexts().size(); }
inline int LastNote() {
    const std::vector<int> texts = settings_test::NoteTexts();
    return texts.empty() ? -1 : texts.back();
}

// The settings list's answer: an item chosen, or the list left with `code`.
inline void Choose(std::uint32_t value) {
    dialog_test::InUi([=] { ASSERT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_CHOSEN, value)); });
}
inline void Leave(OocWord code) {
    dialog_test::InUi([=] { ASSERT_TRUE(SettListDeleg_AnswerForTest(code)); });
}

}  // namespace dialogs_test
