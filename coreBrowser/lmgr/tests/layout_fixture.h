// The fixture of the layout tests: a fresh browser state, timers without
// framework timers, a root box over the test device context, and the check
// that the phone memory in use at the end is what it was at the start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "layout_test_support.h"

namespace lt {

// Free of all the timers' bookkeeping, for the memory check.
void ForgetTimers();

// For a test that renders frames on the phone's display: the run folder's
// language pack and fonts, the timers without framework timers, the display
// black. False when no font loads.
bool FramesStart();
// The timers' bookkeeping freed, the framework timers back.
void FramesStop();

class LayoutTest : public bt::BrowserTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // With the browser's text-wrap setting off (in a permanent memory of the
    // test's own).
    virtual bool WrapOff() const { return false; }
    RZ_LMgr_Box_t* root() { return RootOf(&tree_); }
    RZ_GDI_DC* dc() { return &tree_.dc->super; }
    // Adds boxes to the root, formats and checks the status.
    void Layout(std::initializer_list<RZ_LMgr_Box_t*> children, RZ_Status_t expected = RZ_STAT_SUCCESS);
    // Lays the children out in a root of the given width.
    void In(RZ_Int16 width, std::initializer_list<RZ_LMgr_Box_t*> children) {
        tree_.dc->area.width = width;
        Layout(children);
    }
    RZ_LMgr_AbstractTextBox_t* T(RZ_LMgr_Box_t* box) { return reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(box); }
    Tree tree_;

private:
    std::uint32_t baseline_ = 0;
    struct Settings;
    Settings* settings_ = nullptr;
};

// The lines of the tree dump (level 3), box addresses shown as "@".
std::vector<std::string> DumpLines(RZ_LMgr_Box_t* rootBox);
// The lines joined with line feeds.
std::string Dump(RZ_LMgr_Box_t* rootBox);
// The golden folder of the program (layout_dump_folder.cpp, compiled in
// each program that takes this fixture).
std::string DumpFolder();
// Compares a dump with the golden NAME.dump in the golden folder. A
// mismatch writes the actual dump beside it (NAME.actual.dump);
// R740_UPDATE_GOLDENS=1 writes the golden instead.
::testing::AssertionResult MatchesDump(const std::string& name, const std::string& dump);

}  // namespace lt
