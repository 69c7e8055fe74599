// The Java applications as the user meets them on the booted Java phone:
// the UI task's Java applications manager (object 0xE2) is created and
// started with the UI group, as the phone starts it, and speaks to the menu
// server's place (a recorder at object 0x3F, resource 0x18). With the
// download links switched off (user setting 22 at 0) it hides the Java
// menu's two link items once, at its start; with them on, or without the
// setting, it hides nothing. Every wait is bounded and waits on an event.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "java_apps_phone.h"
#include "java_manager_appl.h"
#include "java_phone_harness.h"
#include "pmm_test_folder.h"

namespace {

using java_test::JavaPhone;

// The menu server messages with id `id` so far.
int MenuMessagesWithId(std::uint8_t id) {
    int n = 0;
    for (const auto& m : java_apps_test::MenuMessages()) n += m.size() >= 2 && m[1] == id ? 1 : 0;
    return n;
}

// With setting 22 at 0 the two download-link items are hidden once, when
// the manager starts: message 5 {0, 5, item, flag 1} for items 3 and 32.
TEST(JavaAppsBoot, WithoutLinksTheManagerHidesItems3And32OnceAtStart) {
    PmmTestFolder data;  // the phone's file system, fresh
    java_apps_test::PhoneSetup setup;
    setup.links_setting = 0;
    java_apps_test::RunJavaAppsPhone(
        [](JavaPhone& phone) {
            ASSERT_TRUE(phone.Until([] { return MenuMessagesWithId(5) >= 2; }, "the two hides"));
            const auto m = java_apps_test::MenuMessages();
            ASSERT_EQ(m.size(), 2u);
            EXPECT_EQ(m[0], (std::vector<std::uint8_t>{0, 5, 0, 3, 1, 0, 0, 0}));
            EXPECT_EQ(m[1], (std::vector<std::uint8_t>{0, 5, 0, 32, 1, 0, 0, 0}));
        },
        setup);
}

// With the links on, or the setting unreadable, the manager waits for the
// menu and has hidden nothing.
TEST(JavaAppsBoot, WithLinksOrWithoutTheSettingNothingIsHidden) {
    for (const int setting : {1, -1}) {
        SCOPED_TRACE(setting);
        PmmTestFolder data;
        java_apps_test::PhoneSetup setup;
        setup.links_setting = setting;
        java_apps_test::RunJavaAppsPhone(
            [](JavaPhone& phone) {
                ASSERT_TRUE(phone.Until(
                    [] {
                        const java_manager_applApplication* a = java_manager_applApplication_get();
                        return a && a->state == JAVA_MANAGER_WAITING_FOR_MENU;
                    },
                    "the manager waiting for the menu"));
                EXPECT_EQ(MenuMessagesWithId(5), 0);
            },
            setup);
    }
}

}  // namespace
