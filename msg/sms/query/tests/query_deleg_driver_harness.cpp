// The driver's look at the running query from the test's own thread: each
// runs the driver in the UI task through the common dialogs' harness.
#include "dialog_harness.h"
#include "query_deleg_driver.h"

namespace query_driver {

bool Shown() {
    bool shown = false;
    dialog_test::InUi([&] { shown = Open() != nullptr; });
    return shown;
}

const QueryParams* ShownParams() {
    const QueryParams* p = nullptr;
    dialog_test::InUi([&] { p = Params(); });
    return p;
}

std::u16string ShownText() {
    std::u16string text;
    dialog_test::InUi([&] { text = Text(); });
    return text;
}

}  // namespace query_driver
