// The navigate dialog's URL rule and history, under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "SimCommManager.h"
#include "SimDevice.h"
#include "UIApp.h"
#include "UINavigate.h"
#include "sim_test_env.h"

namespace {

TEST(NavigateRule, TextsBecomeUrls) {
    const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"  WWW.Example.org  ", "http://WWW.Example.org"},
        {"HTTP://A.B/c", "HTTP://A.B/c"},
        {"https://a.b", "https://a.b"},
        {"file:///tmp/x.wml", "file:///tmp/x.wml"},
        {"/home/a/b.wml", "file:///home/a/b.wml"},
        {"C:\\My Files\\a.wml", "file:///C:/My%20Files/a.wml"},
        {"/tmp/{x}", "file:///tmp/%7Bx%7D"},
        {"/tmp/50%.wml", "file:///tmp/50%25.wml"},
    };
    for (const auto& c : cases) EXPECT_EQ(NavigateNormalise(c.text), c.url) << c.text;
}

// A relative path is a file of the current folder, not of the root.
TEST(NavigateRule, RelativePathsFromTheCurrentFolder) {
    const std::string folder = std::filesystem::current_path().string();
    ASSERT_NE(folder, "/");
    EXPECT_EQ(NavigateNormalise("deck.wml"), NavigateNormalise(folder + "/deck.wml"));
    EXPECT_EQ(NavigateNormalise(" pages/a.wml "), NavigateNormalise(folder + "/pages/a.wml"));
    EXPECT_EQ(NavigateNormalise("./deck.wml"), NavigateNormalise(folder + "/./deck.wml"));
    EXPECT_NE(NavigateNormalise("deck.wml"), "file:///deck.wml");
}

class NavigateDialogTest : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "navigate_test";
        static char* argv[] = {name, nullptr};
        if (!qApp) new QApplication(argc, argv);
    }
    // Opens the dialog, types `text` and presses OK.
    std::string Open(const std::string& text) {
        NavigateDialog dialog(nullptr);
        dialog.Combo()->setEditText(QString::fromStdString(text));
        dialog.accept();
        return dialog.Url();
    }
    std::string History(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "URLHistory%02d", i);
        return CUIApp_RegistryRead(name, "DummyURLDefault");
    }
};

TEST_F(NavigateDialogTest, OkNormalisesAndKeepsTenInTheHistory) {
    EXPECT_EQ(Open("www.example.org"), "http://www.example.org");
    EXPECT_EQ(History(0), "http://www.example.org");
    EXPECT_EQ(History(1), "DummyURLDefault");

    for (int i = 1; i <= 10; ++i) Open("http://h" + std::to_string(i) + ".invalid/");
    // Eleven different URLs: the oldest is gone, the newest first.
    EXPECT_EQ(History(0), "http://h10.invalid/");
    EXPECT_EQ(History(9), "http://h1.invalid/");
    EXPECT_EQ(History(10), "DummyURLDefault");

    // An entry already there moves to the top without a duplicate.
    Open("http://H5.invalid/");
    EXPECT_EQ(History(0), "http://H5.invalid/");
    NavigateDialog dialog(nullptr);
    EXPECT_EQ(dialog.Combo()->count(), 10);
    EXPECT_EQ(dialog.Combo()->findText("http://h5.invalid/", Qt::MatchFixedString), 0);
    for (int i = 1; i < 10; ++i) EXPECT_NE(History(i), "http://h5.invalid/") << i;
}

// Answers the next modal Open dialog: types `text` and presses OK (or
// Cancel), as the user does.
void AnswerDialog(const std::string& text, bool ok) {
    QTimer::singleShot(0, [text, ok] {
        auto* dialog = dynamic_cast<NavigateDialog*>(QApplication::activeModalWidget());
        if (!dialog) return AnswerDialog(text, ok);
        dialog->Combo()->setEditText(QString::fromStdString(text));
        if (ok) dialog->accept();
        else dialog->reject();
    });
}

class NavigateOpenTest : public NavigateDialogTest {
protected:
    void SetUp() override {
        NavigateDialogTest::SetUp();
        CCommManagerResetForTest();
        std::strcpy(SimLastLoadedUrl(), "");
    }
    void TearDown() override {
        CCommManagerResetForTest();
        NavigateDialogTest::TearDown();
    }
};

// OK hands the normalised text to the runtime's load: a web URL and a local
// file both become a navigate packet for the phone's browser.
TEST_F(NavigateOpenTest, OkLoadsTheUrlThroughTheRuntime) {
    const std::string folder = Dir() + "/r740 pages";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/a.wml") << "<wml/>";
    const std::string typed = "  " + folder + "/a.wml ";
    const std::string path = folder + "/a.wml";
    const struct {
        std::string typed;
        std::string loaded;  // what the runtime remembers as loaded
    } cases[] = {
        {"www.example.org", "http://www.example.org"},
        {typed, path},
    };
    std::size_t navigates = 0;
    for (const auto& c : cases) {
        AnswerDialog(c.typed.c_str(), true);
        EXPECT_TRUE(UINavigateOpen(nullptr)) << c.typed;
        EXPECT_EQ(SimLastLoadedUrl(), c.loaded);
        EXPECT_EQ(CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO), ++navigates) << c.typed;
    }
    EXPECT_EQ(History(0), NavigateNormalise(path.c_str()));
    EXPECT_NE(History(0).find("r740%20pages/a.wml"), std::string::npos) << History(0);
    EXPECT_EQ(History(1), "http://www.example.org");
}

TEST_F(NavigateOpenTest, CancelOrAClosingViewLoadsNothing) {
    AnswerDialog("www.example.org", false);
    EXPECT_FALSE(UINavigateOpen(nullptr));
    AnswerDialog("www.example.org", true);
    EXPECT_FALSE(UINavigateOpen(nullptr, [] { return false; }));
    EXPECT_STREQ(SimLastLoadedUrl(), "");
    EXPECT_EQ(CCommManager_QueueLength(), 0u);
}

}  // namespace
