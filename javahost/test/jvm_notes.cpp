/*
 * Finds the timer widget in the note panel and stops, starts or shortens it, with each step run as
 * a UI task while the calling test waits up to a given time.
 */
#include "jvm_notes.h"

#include <memory>

#include "cm_timer.h"
#include "jvm_driver.h"
#include "note_app.h"
#include "ooc.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "ui_task_runner.h"
#include "wgt_timer.h"

namespace jvm_notes {

TimerWidget* NoteTimer() {
    const auto* app = static_cast<const PanelApp*>(NoteApp_object());
    auto* panel = app && app->handle ? static_cast<Panel*>(PanelServer_look_up(app->handle)) : nullptr;
    void* timer = panel ? panel_child_by_id(panel, 2) : nullptr;
    // The class check guards the downcast: a child 2 of another class gives null, as a missing
    // panel does.
    return timer && widget_class_of(timer) == &TimerWidget_Class ? static_cast<TimerWidget*>(timer) : nullptr;
}

bool Hold(int wait_ms, const std::function<bool()>& shown) {
    return JvmWaitFor(
        [&shown, wait_ms] {
            // The flag is shared with the task, so it stays valid even if the task outlives this
            // attempt; each attempt gets a fresh one.
            auto held = std::make_shared<bool>(false);
            jvm_ui_runner::OnUiTask(
                [held, shown] {
                    if (shown && !shown()) return;
                    TimerWidget* timer = NoteTimer();
                    // A timer with nothing remaining isn't running, so there is nothing to hold
                    // and the next attempt looks again.
                    if (!timer || CM_Timer_Remaining(timer->timer) == 0) return;
                    ooc_send0(timer, TIMER_STOP);
                    *held = true;
                },
                wait_ms);
            return *held;
        },
        wait_ms);
}

void Release(int wait_ms) {
    jvm_ui_runner::OnUiTask(
        [] {
            if (TimerWidget* t = NoteTimer()) ooc_send0(t, TIMER_START);
        },
        wait_ms);
}

bool RunOut(int wait_ms) {
    auto ran = std::make_shared<bool>(false);
    jvm_ui_runner::OnUiTask(
        [ran] {
            if (TimerWidget* t = NoteTimer()) {
                ooc_send1(t, TIMER_START_MS, 5);
                *ran = true;
            }
        },
        wait_ms);
    return *ran;
}

}  // namespace jvm_notes
