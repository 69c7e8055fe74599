// The link layer on its own: media control at start against queue tasks in
// the places of the media's tasks, the name table, and the indication
// subscriber pool.
#include <algorithm>

#include "mdi_media.h"
#include "sti_media.h"
#include "kernel_harness.h"
#include "zn.h"
#include "zn_mctrl.h"
#include "zn_function.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "ybus_drv.h"
#include <cstring>
#include <string>

namespace link_test {

namespace {

constexpr os_task_id kTask = fwt::kTaskX;

void MediaTask() {
    zn_init();
    // One activation request each for YBUS, MDI and STI, answered by the
    // queue tasks, which keep nothing else; 0x1F has no module.
    EXPECT_TRUE(fwt::ybus_queue_log().empty());
    EXPECT_TRUE(fwt::media_queue_log(OS_TASK_ID_MDI_SEND).empty());
    EXPECT_TRUE(fwt::media_queue_log(OS_TASK_ID_STI_SEND).empty());
    zn_mctrl_instance* ybus = zn_mctrl_instance_find(0, ZN_MEDIA_YBUS);
    ASSERT_NE(ybus, nullptr);
    EXPECT_EQ(zn_mctrl_channel_default(0), ybus);
    EXPECT_EQ(zn_mctrl_channel_owner(0), ybus);
    EXPECT_EQ(ybus->state, ZN_MCTRL_ACTIVE);
    EXPECT_EQ(zn_mctrl_instance_get(0, ZN_MEDIA_YBUS), ybus);
    EXPECT_EQ(zn_mctrl_channel_owner(2), zn_mctrl_instance_find(0, ZN_MEDIA_STI));
    EXPECT_EQ(zn_mctrl_channel_owner(1), nullptr);
    EXPECT_EQ(zn_mctrl_channel_owner(3), nullptr);
    EXPECT_EQ(zn_mctrl_channel_default(1), nullptr);
    EXPECT_EQ(zn_mctrl_instance_find(0, 0x1F), nullptr);
    EXPECT_EQ(zn_mctrl_instance_find(0, ZN_MEDIA_MDI)->state, ZN_MCTRL_ACTIVE);
    kt::finish();
}

TEST(LinkMediaControl, InitActivatesTheDefaultMedia) {
    kt::Tables t;
    t.task(kTask, "LINK", MediaTask, 10);
    fwt::ybus_queue_add(t);
    fwt::media_queue_add(t, OS_TASK_ID_MDI_SEND, "MDI_SEND_TASK");
    fwt::media_queue_add(t, OS_TASK_ID_STI_SEND, "STI_SEND_TASK");
    kt::resume_order({OS_TASK_ID_YBUS, OS_TASK_ID_MDI_SEND, OS_TASK_ID_STI_SEND, kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

void NamesTask() {
    zn_init();
    // Fixed names cannot be removed; unknown ones are not found.
    EXPECT_EQ(zn_name_query(0x08), 0x0047);
    EXPECT_EQ(zn_name_remove(0x08), 1);
    EXPECT_EQ(zn_name_remove(0xA1), 3);
    // Ten run-time names fit, the eleventh does not.
    for (std::uint32_t n = 0; n < 10; ++n) EXPECT_EQ(zn_name_add(0xA0 + n, 0, 0x100 + n, 0), 0);
    EXPECT_EQ(zn_name_add(0xB0, 0, 0x150, 0), 2);
    EXPECT_EQ(zn_name_query(0xA3), 0x0103);  // object bits 9..8 travel in the device byte
    EXPECT_EQ(zn_name_add(0xA3, 0, 0x103, 0), 0);  // unchanged
    EXPECT_EQ(zn_name_remove(0xA3), 0);
    EXPECT_EQ(zn_name_query(0xA3), 0);
    // Own-device-only entries are hidden from other devices' searches; the
    // fixed entries are permanent, not hidden.
    EXPECT_EQ(zn_name_add(0xB1, 0, 0x151, 4), 0);
    EXPECT_GE(zn_name_search(0xB1, 0xFFFFFFFF, 0, -1), 0);
    EXPECT_EQ(zn_name_search(0xB1, 0xFFFFFFFF, 0x10, -1), -1);
    EXPECT_GE(zn_name_search(0x38, 0xFFFFFFFF, 0x10, -1), 0);

    // Subscriber pool: a list starts in a block of 4 slots that keeps its
    // ending 0 inside, so the fourth subscriber grows the block by 3 and
    // moves the later lists.
    for (zn_address a = 0x21; a <= 0x23; ++a) zn_event_subscribe(0x50, a);
    zn_event_subscribe(0x51, 0x30);
    zn_event_subscribe(0x50, 0x22);  // again: one entry
    const std::uint16_t* l50 = zn_event_list(0x50);
    const std::uint16_t* l51 = zn_event_list(0x51);
    ASSERT_NE(l50, nullptr);
    ASSERT_NE(l51, nullptr);
    EXPECT_EQ(l51 - l50, 4);
    zn_event_subscribe(0x50, 0x24);
    l51 = zn_event_list(0x51);
    EXPECT_EQ(l51 - zn_event_list(0x50), 7);
    EXPECT_EQ(l51[0], 0x30);
    // Emptying 0x50's list cuts its block out and pulls 0x51 down.
    std::uint32_t mask[8] = {};
    mask[0x50 / 32] = 1u << (0x50 % 32);
    for (zn_address a = 0x21; a <= 0x24; ++a) zn_event_unsubscribe_mask(mask, a);
    EXPECT_EQ(zn_event_list(0x50), nullptr);
    EXPECT_EQ(zn_event_list(0x51), l50);  // moved down to the first position
    EXPECT_EQ(zn_event_list(0x51)[0], 0x30);
    kt::finish();
}

TEST(LinkNames, RunTimeTableFixedEntriesAndSubscriberPool) {
    kt::Tables t;
    t.task(kTask, "LINK", NamesTask, 10);
    kt::resume_order({kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Device registry ----

void DeviceTask() {
    zn_init();
    // A dynamic device request from a device without address, on YBUS.
    std::uint8_t* m = kmf_block_alloc(12, true);
    std::memset(m, 0, 12);
    m[0] = ZN_MEDIA_YBUS;
    m[2] = ZN_DEV_NO_ADDRESS;
    m[3] = ZN_RES_DEVICE;
    zn_length_set(m, 6);
    m[6] = 2;
    m[8] = 0x12;
    m[9] = 0x34;
    m[10] = 7;
    m[11] = 0;
    zn_device_msg(m);
    // The answer left through the arriving medium.
    const auto queued = fwt::ybus_queue_log();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0][0], ZN_MEDIA_YBUS);
    EXPECT_EQ(queued[0][3], ZN_RES_DEVICE);
    EXPECT_TRUE(zn_device_known(0x80));
    // The same (identifier, kind) gets the same device; ten distinct ones fill the table.
    EXPECT_EQ(zn_device_alloc(ZN_MEDIA_YBUS, 7, 0, 0x1234), 0x80);
    for (std::uint16_t i = 1; i < 10; ++i) EXPECT_EQ(zn_device_alloc(ZN_MEDIA_YBUS, 7, 0, i), 0x80 + 4 * i);
    EXPECT_EQ(zn_device_alloc(ZN_MEDIA_YBUS, 7, 0, 99), 0);
    // A lost device frees its address and its subscriptions.
    zn_event_subscribe(0x55, 0x8421);
    zn_device_lost(0x84, ZN_MEDIA_YBUS);
    EXPECT_FALSE(zn_device_known(0x84));
    EXPECT_EQ(zn_event_list(0x55), nullptr);
    EXPECT_EQ(zn_device_alloc(ZN_MEDIA_YBUS, 7, 0, 99), 0x84);
    // A sender claiming the own device is refused by the checked entry.
    std::uint8_t* own = kmf_block_alloc(10, true);
    std::memset(own, 0, 10);
    own[0] = ZN_MEDIA_YBUS;
    own[3] = 0x90;
    own[6] = 0x21;
    zn_length_set(own, 4);
    EXPECT_EQ(zn_send_checked(own), ZN_FAIL_REFUSED);
    kmf_block_free(own);
    kt::finish();
}

TEST(LinkDevices, DynamicAddressesAndLostDevices) {
    kt::Tables t;
    t.task(kTask, "LINK", DeviceTask, 10);
    fwt::ybus_queue_add(t);
    kt::resume_order({OS_TASK_ID_YBUS, kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Remote function calls ----

const char kReadable[] = "hello";
const char kPrivate[] = "secret-data-of-the-phone";
SimWord Word(SimWord, SimWord) { return 0x12345678; }
SimWord Text(SimWord, SimWord) { return reinterpret_cast<SimWord>(kReadable); }
SimWord Elsewhere(SimWord, SimWord) { return reinterpret_cast<SimWord>(kPrivate); }
SimWord Sum(SimWord a, SimWord b) { return a + b; }

// Calls function `number` as if device 0 object 0x21 asked, and returns the reply's data.
std::string Call(std::uint8_t number, std::uint8_t result_form, std::uint8_t arg_form,
                 std::initializer_list<std::uint8_t> args, std::uint8_t* form_out = nullptr) {
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(3 + args.size()));
    std::uint8_t* m = p - KMF_HEADER_SIZE;
    m[3] = ZN_RES_FUNCTION;
    m[7] = 0x21;
    m[8] = number;
    m[9] = result_form;
    m[10] = arg_form;
    std::copy(args.begin(), args.end(), m + 11);
    zn_function_call(m);
    auto* r = reinterpret_cast<std::uint8_t*>(os_msg_receive());
    EXPECT_EQ(r[3], ZN_RES_FUNCTION_REPLY);
    EXPECT_EQ(r[6], 0x21);
    EXPECT_EQ(r[8], number);
    if (form_out) *form_out = r[9];
    std::string data(reinterpret_cast<char*>(r + 10), zn_length(r) - 4);
    kmf_block_free(r);
    return data;
}

void FunctionTask() {
    fwt::use_test_routes();
    zn_init();
    zn_function_register(20, {Word, nullptr, 0, false});
    zn_function_register(21, {Text, kReadable, sizeof kReadable, false});
    zn_function_register(22, {Elsewhere, kReadable, sizeof kReadable, false});
    zn_function_register(23, {Sum, nullptr, 0, false});
    EXPECT_EQ(Call(20, 4, 0, {}), std::string("\x12\x34\x56\x78", 4));
    EXPECT_EQ(Call(23, 2, 8, {0x01, 0x00, 0x00, 0x23}), std::string("\x01\x23", 2));
    EXPECT_EQ(Call(21, 3, 0, {}), std::string("hello\0", 6));
    // An address outside what the function table marks readable is never read.
    EXPECT_EQ(Call(22, 3, 0, {}), std::string("ZN_NULL\0", 8));
    std::uint8_t form = 0;
    EXPECT_EQ(Call(22, 16, 0, {}, &form), std::string("\xAB\xCD\xEF\xAB\xCD\xEF", 6));
    EXPECT_EQ(form, 6);
    EXPECT_EQ(Call(21, 5, 0, {}, &form), "hello");
    EXPECT_EQ(form, 5);
    // A text argument without the byte behind it: not called, answered as 0.
    EXPECT_EQ(Call(21, 3, 10, {'a', 'b', 0}), std::string("ZN_NULL\0", 8));
    EXPECT_EQ(Call(23, 1, 1, {9}), std::string("\x09", 1));
    kt::finish();
}

TEST(LinkFunctions, ResultFormsReadOnlyReadableMemory) {
    kt::Tables t;
    t.task(fwt::kTaskX, "LINK", FunctionTask, 10, 16, 4);
    kt::resume_order({fwt::kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace link_test
