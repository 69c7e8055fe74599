// The kernel's built-in constant tables: tasks, timers and semaphores.
#include "os.h"

#include "mtc.h"
#include "cs_main_task.h"
#include "gpds_stub.h"
#include "TaskEntries.h"
#include "terminal_adapter.h"
#include "irda_tasks.h"
#include "irda_mm.h"
#include "em_srv.h"
#include "kavo_lcd_color.h"
#include "kavo_rpc.h"
#include "kavo_rtc.h"
#include "kavo_tool_link.h"
#include "pmm.h"
#include "rm_sim.h"
#include "rzx_osu_ujx.h"
#include "sim_l2.h"
#include "sim_simulator_if.h"
#include "sim_start.h"
#include "sms_sim.h"
#include "tasks.h"

namespace {

// Task entries; a row without one (26) has no task and gets no thread.
constexpr os_task_table_entry kTasks[OS_STATIC_TASK_AMOUNT] = {
    {YBUS_TASK_entry, 50000, 25, 30, 10, 1},  // 2 YBUS_TASK
    {RS232_TASK_entry, 20000, 40, 40, 20, 0},  // 3 RS232_TASK
    {MDI_RCV_TASK_entry, 24000, 10, 2, 2, 0},  // 4 MDI_RCV_TASK
    {MDI_SEND_TASK_entry, 24000, 15, 20, 5, 1},  // 5 MDI_SEND_TASK
    {STI_RECEIVE_TASK_entry, 32000, 48, 40, 10, 0},  // 6 STI_RECEIVE_TASK
    {STI_SEND_TASK_entry, 32000, 44, 40, 10, 1},  // 7 STI_SEND_TASK
    {IRDA_TASK_entry, 24000, 26, 20, 10, 1},  // 8 IRDA_TASK
    {IRDA_MGR_TASK_entry, 30000, 78, 20, 5, 0},  // 9 IRDA_MGR_TASK
    {IRDA_ZN_TASK_entry, 30000, 76, 20, 5, 0},  // 10 IRDA_ZN_TASK
    {TERMINAL_ADAPTER_TASK_entry, 20000, 75, 40, 20, 1},  // 11 TERMINAL_ADAPTER_TASK
    {ZN_TASK_entry, 30000, 20, 20, 10, 0},  // 12 ZN_TASK
    {MONITOR_TASK_entry, 24000, 55, 32, 5, 0},  // 13 MONITOR_TASK
    {AUDIO_TASK_entry, 30000, 56, 32, 5, 0},  // 14 AUDIO_TASK
    {MTC_CTRL_TASK_entry, 30000, 54, 32, 5, 1},  // 15 MTC_CTRL_TASK
    {ACCESSORY_TASK_entry, 30000, 120, 32, 5, 0},  // 16 ACCESSORY_TASK
    {CORE_HI_TASK_entry, 48000, 130, 32, 5, 0},  // 17 CORE_HI_TASK
    {CORE_LO_TASK_entry, 40000, 135, 32, 5, 0},  // 18 CORE_LO_TASK
    {OBEX_TASK_entry, 40000, 240, 32, 10, 0},  // 19 OBEX_TASK
    {VERSIT_TASK_entry, 50000, 79, 30, 5, 0},  // 20 VERSIT_TASK
    {FILE_TASK_entry, 70000, 198, 32, 5, 0},  // 21 FILE_TASK
    {MIDI_TASK_entry, 80000, 74, 32, 5, 0},  // 22 MIDI_TASK
    {ENERGY_TASK_entry, 27200, 125, 50, 10, 0},  // 23 ENERGY_TASK
    {PMM_CLEAN_UP_TASK_entry, 40000, 210, 32, 0, 0},  // 24 PMM_CLEAN_UP_TASK
    {PMM_WRITE_BACK_TASK_entry, 40000, 200, 32, 0, 0},  // 25 PMM_WRITE_BACK_TASK
    {nullptr, 0, 0, 0, 0, 0},  // 26: no task
    {PND_TASK_entry, 60000, 145, 80, 10, 0},  // 27 PND_TASK
    {UI_TASK_entry, 160000, 157, 100, 10, 0},  // 28 UI_TASK
    {TUNECONTROL_TASK_entry, 40000, 57, 50, 15, 0},  // 29 TUNECONTROL_TASK
    {kavo_rpc_task_entry, 8000, 233, 20, 0, 0},  // 30 KAVORPC_TASK
    {sim_simulator_phone_task, 8000, 234, 20, 0, 0},  // 31 SIMULATION_SIM_SIMULATOR_TASK
    {rm_control_task_entry, 9280, 82, 32, 0, 0},  // 32 RM_CONTROL_TASK
    {sms_sim_task_entry, 8800, 80, 32, 2, 0},  // 33 SMS_TASK
    {cs_main_task_entry, 10000, 83, 32, 0, 0},  // 34 CS_MAIN_TASK
    {kavo_rtc_task, 8000, 100, 20, 0, 0},  // 35 RTC_TASK
    {MTI32_TASK_entry, 24000, 230, 100, 0, 0},  // 36 MTI32_TASK
    {APPL_PROT_TASK_entry, 140000, 140, 32, 5, 0},  // 37 APPL_PROT_TASK
    {BCS_TASK_entry, 30080, 86, 20, 0, 0},  // 38 BCS_TASK
    {QN_WAE1_TASK_entry, 4000, 126, 15, 5, 0},  // 39 QN_WAE1_TASK
    {QN_TIMER1_TASK_entry, 1000, 127, 15, 5, 0},  // 40 QN_TIMER1_TASK
    {gpds_task_entry, 36000, 71, 50, 50, 0},  // 41 GPDS_TASK
    {MESSAGING_TASK_entry, 40000, 87, 40, 20, 0},  // 42 MESSAGING_TASK
    {LCD_LIBRARY_TASK_entry, 12000, 244, 2, 0, 1},  // 43 LCD_LIBRARY_TASK
    {SIM_UPL_TASK_entry, 31040, 90, 30, 5, 0},  // 44 SIM_UPL_TASK
    {SIM_L2_TASK_entry, 22720, 91, 30, 5, 0},  // 45 SIM_L2_TASK
    {SIM_SERVER_TASK_entry, 22720, 92, 30, 5, 0},  // 46 SIM_SERVER_TASK
    {JAVA_TASK_entry, 7000, 245, 50, 10, 0},  // 47 JAVA_TASK
    {os_idle_task, 21120, 255, 0, 0, 0},  // 48 OS_IDLE_TASK
};

// Row i names the task with id i + 2, because os_task_name_lookup subtracts OS_FIRST_STATIC_TASK
// from the id before it indexes here. Id 28 therefore reads index 26, which is "UI_TASK". The rows
// must stay in step with kTasks: the compiler rejects a surplus name, but a forgotten one only
// moves the later names up a place and leaves a null at the end. The null for id 26 keeps the
// names after it in position, and os_task_id_get skips it. Names must differ from each other,
// since that search returns the first exact match, and os_dynamic_task_create refuses a name that
// already stands here.
constexpr const char* kTaskNames[OS_STATIC_TASK_AMOUNT] = {
    "YBUS_TASK",
    "RS232_TASK",
    "MDI_RCV_TASK",
    "MDI_SEND_TASK",
    "STI_RECEIVE_TASK",
    "STI_SEND_TASK",
    "IRDA_TASK",
    "IRDA_MGR_TASK",
    "IRDA_ZN_TASK",
    "TERMINAL_ADAPTER_TASK",
    "ZN_TASK",
    "MONITOR_TASK",
    "AUDIO_TASK",
    "MTC_CTRL_TASK",
    "ACCESSORY_TASK",
    "CORE_HI_TASK",
    "CORE_LO_TASK",
    "OBEX_TASK",
    "VERSIT_TASK",
    "FILE_TASK",
    "MIDI_TASK",
    "ENERGY_TASK",
    "PMM_CLEAN_UP_TASK",
    "PMM_WRITE_BACK_TASK",
    nullptr,
    "PND_TASK",
    "UI_TASK",
    "TUNECONTROL_TASK",
    "KAVORPC_TASK",
    "SIMULATION_SIM_SIMULATOR_TASK",
    "RM_CONTROL_TASK",
    "SMS_TASK",
    "CS_MAIN_TASK",
    "RTC_TASK",
    "MTI32_TASK",
    "APPL_PROT_TASK",
    "BCS_TASK",
    "QN_WAE1_TASK",
    "QN_TIMER1_TASK",
    "GPDS_TASK",
    "MESSAGING_TASK",
    "LCD_LIBRARY_TASK",
    "SIM_UPL_TASK",
    "SIM_L2_TASK",
    "SIM_SERVER_TASK",
    "JAVA_TASK",
    "OS_IDLE_TASK",
};

// Expiry words of the UI task's timers: constant event blocks {1, 0, event
// id} without arguments (ids 2300..2307, 2308, 2310..2317).
struct EventBlock {
    // Byte 0 of the block, 1 in each row of kUiTimerBlocks. The blocks reach the timer table only
    // as bare addresses, so field order and widths are a layout that a reader of the address
    // depends on; moving a field changes what it finds.
    std::uint8_t one;
    // Byte 1 of the block, 0 in each row. Together with the byte before it, it fills the first two
    // bytes, so the 16-bit id that follows sits on an even offset without padding.
    std::uint8_t zero;
    // The event id, at byte 2. It is the one field that differs between the rows, so it alone
    // tells which of the UI timers has run out.
    std::uint16_t word;
    // Starts at byte 4, which is already aligned for 32-bit words. The empty braces in the rows
    // set all three words to zero, so a reader that looks at the arguments finds zeros and not
    // leftovers.
    std::uint32_t arguments[3];
};
// Block n belongs to timer 112 + n, and kTimers picks the blocks by index. The ids are not simply
// 2300 + n, because 2309 is left out: block 8 holds 2308 for timer 120, while block 9 holds 2310
// for timer 121 and block 16 holds 2317 for timer 128. Inserting a block in the middle would
// silently give the timers after it a different event unless their indexes in kTimers move too.
// The array has static storage because its addresses are handed out as plain numbers and must stay
// good for as long as the program runs.
constexpr EventBlock kUiTimerBlocks[17] = {
    {1, 0, 2300, {}}, {1, 0, 2301, {}}, {1, 0, 2302, {}}, {1, 0, 2303, {}}, {1, 0, 2304, {}}, {1, 0, 2305, {}},
    {1, 0, 2306, {}}, {1, 0, 2307, {}}, {1, 0, 2308, {}}, {1, 0, 2310, {}}, {1, 0, 2311, {}}, {1, 0, 2312, {}},
    {1, 0, 2313, {}}, {1, 0, 2314, {}}, {1, 0, 2315, {}}, {1, 0, 2316, {}}, {1, 0, 2317, {}},
};
// The audio task's two-byte blocks {1, code}.
constexpr std::uint8_t kToneTimerBlock[2] = {1, 0xC0};
// Expiry word of timer 69. The first byte is the same as in the tone block and the second tells
// the three blocks apart: 0xC0 for timer 68, 0x05 for timer 69 and 0x06 for timer 70.
constexpr std::uint8_t kAscendingRingingBlock[2] = {1, 0x05};
// Expiry word of timer 70. Like the two blocks above, this is a plain byte array with no promised
// alignment beyond one byte, so it has to be read byte by byte and not through a pointer to a
// wider type.
constexpr std::uint8_t kLrsTimerBlock[2] = {1, 0x06};
// Records of the network and SMS owners: the owner recognises the address;
// the contents name the timer (the SMS simulation's by its message id
// 0xDA7, which it reads as it reads the ids of its primitives).
struct OwnerRecord {
    // The two records do not fill this in the same way. The first holds 130, which is the number
    // of its own timer row; the second holds 0x0DA7, which is 3495 and has nothing to do with its
    // row number, 131.
    std::uint16_t timer_id;
};
// Element 0 is the word of timer 130, owned by task 32, and element 1 the word of timer 131, owned
// by task 33. Since an owner may compare the address itself, each timer needs its own element
// here: two timers sharing one record could not be told apart that way, and a copy of a record
// would not be recognised.
constexpr OwnerRecord kOwnerRecords[2] = {{130}, {0x0DA7}};
// The SIM tasks' records: the upper layer (44) reads the 16-bit message id
// (4600 restart, 42 presence poll), the link layer (45) the kind at byte 4
// (17 time-out, 12 retry).
struct SimTimerRecord {
    // At byte 0. The two records of task 44 carry a message id here, 4600 and 42, whereas the two
    // of task 45 carry the number of their own timer row, 152 and 153.
    std::uint16_t id;
    // Fills bytes 2 and 3 so that the next field lands on byte 4. Without it the kind would move
    // to byte 2, directly behind the id, and a reader that looks at byte 4 would read past the
    // meaningful data.
    std::uint8_t unused[2];
    // Zero in the two records for task 44, which goes by the id instead. Only the records for task
    // 45 give it a value.
    std::uint8_t kind;
};
// Timer row 150 + n uses element n, so timer 153 takes element 3 with kind 12. The first two
// elements go to task 44 and the last two to task 45. The tasks read different fields of the same
// layout, so a record must not be swapped across that border even though the type would allow it.
constexpr SimTimerRecord kSimTimerRecords[4] = {{4600, {}, 0}, {42, {}, 0}, {152, {}, 17}, {153, {}, 12}};

// The zero is cast before it is inverted so that the inversion happens at the full width of
// SimWord. Inverting a 32-bit unsigned zero first would leave the upper half of a 64-bit word
// clear, giving 0x00000000FFFFFFFF. Timer rows 12 and 135, which have mode 0 and owner 255, carry
// this value as their word.
constexpr SimWord kAllOnes = ~static_cast<SimWord>(0);
template <class T>
SimWord address_of(const T* p) {
    // Turns a block's address into the number that the timer table stores. The cast does not
    // compile if SimWord is too narrow for a pointer, so an address can't be cut short unnoticed.
    // A byte array passed in decays to a pointer to its first byte; the records are passed as the
    // address of one element. Such a cast is not allowed in a constant expression, which is why
    // neither this function nor the table that calls it is constexpr. The result carries no type,
    // so whoever gets the word has to know which layout lies behind it.
    return reinterpret_cast<SimWord>(p);
}

// The second column is the id of the owning task, or 255 for a row without one. The last column is
// the word for an expiry and takes two forms: OS_TIMER_MSG_BASE plus the row's own id, or the
// address of a constant block. Timer 71, for instance, belongs to task 15 and carries
// OS_TIMER_MSG_BASE + 71. The row index is the id minus 2, so timer 112 stands at index 110. Rows
// 107 to 110 keep their places only so that later ids don't move; a row inserted or removed would
// break the number in each later word.
const os_timer_table_entry kTimers[OS_STATIC_TIMER_AMOUNT] = {
    {1, 2, {0, 0}, OS_TIMER_MSG_BASE + 2},  // 2 YBUS_TX_ACK_TIMER
    {1, 2, {0, 0}, OS_TIMER_MSG_BASE + 3},  // 3 YBUS_SLEEP_TIMER
    {1, 2, {0, 0}, OS_TIMER_MSG_BASE + 4},  // 4 YBUS_STUCK_TIMER
    {1, 2, {0, 0}, OS_TIMER_MSG_BASE + 5},  // 5 YBUS_DEACTIVATE_TIMER
    {1, 3, {0, 0}, OS_TIMER_MSG_BASE + 6},  // 6 RS232_MM_TIMER
    {1, 3, {0, 0}, OS_TIMER_MSG_BASE + 7},  // 7 RS232_RX_TIMER
    {1, 3, {0, 0}, OS_TIMER_MSG_BASE + 8},  // 8 RS232_DATACABLE_TIMER
    {1, 3, {0, 0}, OS_TIMER_MSG_BASE + 9},  // 9 RS232_PNP_TIMER
    {1, 3, {0, 0}, OS_TIMER_MSG_BASE + 10},  // 10 RS232_ACI_BUSY_TIMER
    {1, 3, {0, 0}, OS_TIMER_MSG_BASE + 11},  // 11 RS232_PNP_DELAY_TIMER
    {0, 255, {0, 0}, kAllOnes},  // 12 RS232_MODE_CHANGE_TIMER
    {1, 6, {0, 0}, OS_TIMER_MSG_BASE + 13},  // 13 STI_SLEEP_TIMER
    {1, 9, {0, 0}, OS_TIMER_MSG_BASE + 14},  // 14 IRDA_INIT_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 15},  // 15 IRDA_MIN_TURN_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 16},  // 16 IRDA_SLOT_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 17},  // 17 IRDA_FRAME_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 18},  // 18 IRDA_SENSE_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 19},  // 19 IRDA_POLL_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 20},  // 20 IRDA_WATCHDOG_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 21},  // 21 IRDA_SWITCH_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 22},  // 22 IRDA_DELAY_AFTER_TX_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 23},  // 23 IRDA_ULTRA_TIMEOUT_TIMER
    {1, 9, {0, 0}, OS_TIMER_MSG_BASE + 24},  // 24 IRDA_MGR_WATCHDOG_TIMER
    {1, 9, {0, 0}, OS_TIMER_MSG_BASE + 25},  // 25 IRDA_MGR_IDLE_TIMER
    {1, 9, {0, 0}, OS_TIMER_MSG_BASE + 26},  // 26 IRDA_MGR_WAIT_BEFORE_CONNECTIONLESS_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 27},  // 27 IRDA_IRDIAL_DCE_TX_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 28},  // 28 IRDA_IRDIAL_TTP_TX_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 29},  // 29 IRDA_IRCOMM_DCE_TX_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 30},  // 30 IRDA_IRCOMM_TTP_TX_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 31},  // 31 IRDA_MM_STATE_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 32},  // 32 IRDA_HAL_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 33},  // 33 IRDA_GENERAL_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 34},  // 34 IRTA_TRY_TO_TRANSMIT_TIMER
    {1, 8, {0, 0}, OS_TIMER_MSG_BASE + 35},  // 35 IRDA_FTD_TIMER
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 36},  // 36 TA_TIMER_0
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 37},  // 37 TA_TIMER_1
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 38},  // 38 TA_TIMER_2
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 39},  // 39 TA_TIMER_3
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 40},  // 40 TA_TIMER_4
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 41},  // 41 TA_TIMER_5
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 42},  // 42 TA_TIMER_6
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 43},  // 43 TA_TIMER_7
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 44},  // 44 TA_TIMER_8
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 45},  // 45 TA_TIMER_9
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 46},  // 46 TA_TIMER_10
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 47},  // 47 TA_TIMER_11
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 48},  // 48 TA_TIMER_12
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 49},  // 49 TA_TIMER_13
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 50},  // 50 TA_TIMER_14
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 51},  // 51 TA_TIMER_15
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 52},  // 52 TA_TIMER_16
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 53},  // 53 TA_TIMER_17
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 54},  // 54 TA_TIMER_18
    {1, 11, {0, 0}, OS_TIMER_MSG_BASE + 55},  // 55 TA_TIMER_19
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 56},  // 56 PIPE_TIMER_0
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 57},  // 57 PIPE_TIMER_1
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 58},  // 58 PIPE_TIMER_2
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 59},  // 59 PIPE_TIMER_3
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 60},  // 60 PIPE_TIMER_4
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 61},  // 61 PIPE_TIMER_5
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 62},  // 62 PIPE_TIMER_6
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 63},  // 63 PIPE_TIMER_7
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 64},  // 64 PIPE_TIMER_8
    {1, 12, {0, 0}, OS_TIMER_MSG_BASE + 65},  // 65 PIPE_TIMER_9
    {1, 13, {0, 0}, OS_TIMER_MSG_BASE + 66},  // 66 MONITOR_CM_TIMER_1
    {1, 14, {0, 0}, OS_TIMER_MSG_BASE + 67},  // 67 AUDIO_CM_TIMER_1
    {1, 14, {0, 0}, address_of(kToneTimerBlock)},  // 68 TONE_TIMER
    {1, 14, {0, 0}, address_of(kAscendingRingingBlock)},  // 69 ASCENDING_RINGING_VOLUME_TIMER
    {1, 14, {0, 0}, address_of(kLrsTimerBlock)},  // 70 LRS_TIMER
    {1, 15, {0, 0}, OS_TIMER_MSG_BASE + 71},  // 71 MTC_SHUTDOWN_TIMER
    {3, 15, {0, 0}, OS_TIMER_MSG_BASE + 72},  // 72 MTC_WATCHDOG_TIMER
    {1, 15, {0, 0}, OS_TIMER_MSG_BASE + 73},  // 73 MTC_AWAKE_TIMER
    {1, 15, {0, 0}, OS_TIMER_MSG_BASE + 74},  // 74 MTC_POWER_OFF_IND_TIMER
    {1, 16, {0, 0}, OS_TIMER_MSG_BASE + 75},  // 75 ACCESSORY_CM_TIMER_1
    {1, 16, {0, 0}, OS_TIMER_MSG_BASE + 76},  // 76 ACC_DELAY_TIMER
    {3, 16, {0, 0}, OS_TIMER_MSG_BASE + 77},  // 77 ACC_HOOK_POLL_TIMER
    {1, 16, {0, 0}, OS_TIMER_MSG_BASE + 78},  // 78 ACC_HOOK_POLL_STRICT_TIMER
    {1, 17, {0, 0}, OS_TIMER_MSG_BASE + 79},  // 79 CORE_HI_CM_TIMER_1
    {1, 18, {0, 0}, OS_TIMER_MSG_BASE + 80},  // 80 CORE_LO_CM_TIMER_1
    {1, 19, {0, 0}, OS_TIMER_MSG_BASE + 81},  // 81 OBEX_PEP_SEND_TIMER
    {1, 19, {0, 0}, OS_TIMER_MSG_BASE + 82},  // 82 OBEX_VERSIT_IND_TIMER
    {1, 19, {0, 0}, OS_TIMER_MSG_BASE + 83},  // 83 OBEX_CLIENT_CONNECT_TIMER
    {1, 19, {0, 0}, OS_TIMER_MSG_BASE + 84},  // 84 OBEX_CLIENT_DISCONNECT_TIMER
    {1, 19, {0, 0}, OS_TIMER_MSG_BASE + 85},  // 85 OBEX_PEP_ALIVE_TIMER
    {1, 21, {0, 0}, OS_TIMER_MSG_BASE + 86},  // 86 FILE_CM_TIMER_1
    {1, 22, {0, 0}, OS_TIMER_MSG_BASE + 87},  // 87 MIDI_CM_TIMER_1
    {1, 23, {0, 0}, OS_TIMER_MSG_BASE + 88},  // 88 ENERGY_CM_TIMER_1
    {1, 23, {0, 0}, OS_TIMER_MSG_BASE + 89},  // 89 EM_CHR_INFO_CHARGER_REG_TIMER
    {1, 23, {0, 0}, OS_TIMER_MSG_BASE + 90},  // 90 EM_CHA_CHARGING_TIMER
    {1, 23, {0, 0}, OS_TIMER_MSG_BASE + 91},  // 91 EM_CHA_CSV_TIMER
    {1, 23, {0, 0}, OS_TIMER_MSG_BASE + 92},  // 92 EM_CHA_OSV_TIMER
    {1, 23, {0, 0}, OS_TIMER_MSG_BASE + 93},  // 93 EM_CHA_CVC_FORCE_OSV_TIMER
    {5, 23, {0, 0}, OS_TIMER_MSG_BASE + 94},  // 94 EM_CHA_LI_COLD_CHA_FAST_TIMER
    {7, 23, {0, 0}, OS_TIMER_MSG_BASE + 95},  // 95 EM_MONITOR_REFERENCE_TIMER
    {7, 23, {0, 0}, OS_TIMER_MSG_BASE + 96},  // 96 EM_MONITOR_SLOW_SAMPLE_TIMER
    {5, 23, {0, 0}, OS_TIMER_MSG_BASE + 97},  // 97 EM_MONITOR_FAST_SAMPLE_TIMER
    {7, 23, {0, 0}, OS_TIMER_MSG_BASE + 98},  // 98 EM_MONITOR_WARNING_TIMER
    {7, 23, {0, 0}, OS_TIMER_MSG_BASE + 99},  // 99 EM_PSM_RECALC_TIMER
    {3, 23, {0, 0}, OS_TIMER_MSG_BASE + 100},  // 100 EM_PSM_IBAT_FAST_READY_TIMER
    {3, 23, {0, 0}, OS_TIMER_MSG_BASE + 101},  // 101 EM_PSM_IBAT_ERROR_TIMER
    {7, 23, {0, 0}, OS_TIMER_MSG_BASE + 102},  // 102 EM_PSM_IBAT_AVG_TIMER
    {1, 23, {0, 0}, OS_TIMER_MSG_BASE + 103},  // 103 EM_ALIGN_TIMEOUT_TIMER
    {5, 23, {0, 0}, OS_TIMER_MSG_BASE + 104},  // 104 EM_ALIGN_STATE_TRANS_TIMER
    {3, 23, {0, 0}, OS_TIMER_MSG_BASE + 105},  // 105 EM_TEMPERATURE_TIMER
    {1, 24, {0, 0}, OS_TIMER_MSG_BASE + 106},  // 106 PMM_WAIT_FOR_ERASURE_TIMER
    {0, 255, {0, 0}, OS_TIMER_MSG_BASE + 107},  // 107 (no timer)
    {0, 255, {0, 0}, OS_TIMER_MSG_BASE + 108},  // 108 (no timer)
    {0, 255, {0, 0}, OS_TIMER_MSG_BASE + 109},  // 109 (no timer)
    {0, 255, {0, 0}, OS_TIMER_MSG_BASE + 110},  // 110 (no timer)
    {1, 27, {0, 0}, OS_TIMER_MSG_BASE + 111},  // 111 PND_MEM_RELEASE_TIMER
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[0])},  // 112 DUNMOR_UI_TIMER_1
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[1])},  // 113 DUNMOR_UI_TIMER_2
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[2])},  // 114 DUNMOR_UI_TIMER_3
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[3])},  // 115 DUNMOR_UI_TIMER_4
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[4])},  // 116 DUNMOR_UI_TIMER_5
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[5])},  // 117 DUNMOR_UI_TIMER_6
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[6])},  // 118 DUNMOR_UI_TIMER_7
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[7])},  // 119 DUNMOR_UI_TIMER_8
    {3, 28, {0, 0}, address_of(&kUiTimerBlocks[8])},  // 120 DUNMOR_UI_REGEVE_TIMER
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[9])},  // 121 CALL_CHARGE_TIMER_1
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[10])},  // 122 CALL_CHARGE_TIMER_2
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[11])},  // 123 CALL_CHARGE_TIMER_3
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[12])},  // 124 CALL_CHARGE_TIMER_4
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[13])},  // 125 CALL_CHARGE_TIMER_5
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[14])},  // 126 CALL_CHARGE_TIMER_6
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[15])},  // 127 CALL_CHARGE_TIMER_7
    {1, 28, {0, 0}, address_of(&kUiTimerBlocks[16])},  // 128 CALL_CHARGE_TIMER_8
    {1, 29, {0, 0}, OS_TIMER_MSG_BASE + 129},  // 129 TUNECONTROL_CM_TIMER_1
    {1, 32, {0, 0}, address_of(&kOwnerRecords[0])},  // 130 NET_SIMULATION_TIMER
    {1, 33, {0, 0}, address_of(&kOwnerRecords[1])},  // 131 SMS_SIMULATION_TIMER
    {1, 34, {0, 0}, OS_TIMER_MSG_BASE + 132},  // 132 CM_SMS_SRV_TIMER1
    {1, 35, {0, 0}, OS_TIMER_MSG_BASE + 133},  // 133 RTC_TIMER
    {1, 37, {0, 0}, OS_TIMER_MSG_BASE + 134},  // 134 APPL_PROT_CM_TIMER_1
    {0, 255, {0, 0}, kAllOnes},  // 135 QN_MS_TIMER
    {1, 28, {0, 0}, OS_TIMER_MSG_BASE + 136},  // 136 QN_TIMER0
    {1, 39, {0, 0}, OS_TIMER_MSG_BASE + 137},  // 137 QN_TIMER1
    {1, 40, {0, 0}, OS_TIMER_MSG_BASE + 138},  // 138 QN_TIMER3
    {1, 40, {0, 0}, OS_TIMER_MSG_BASE + 139},  // 139 QN_TIMER4
    {1, 40, {0, 0}, OS_TIMER_MSG_BASE + 140},  // 140 QN_TIMER5
    {1, 40, {0, 0}, OS_TIMER_MSG_BASE + 141},  // 141 QN_TIMER6
    {1, 40, {0, 0}, OS_TIMER_MSG_BASE + 142},  // 142 QN_TIMER7
    {1, 40, {0, 0}, OS_TIMER_MSG_BASE + 143},  // 143 QN_TIMER8
    {1, 40, {0, 0}, OS_TIMER_MSG_BASE + 144},  // 144 QN_TIMER9
    {1, 41, {0, 0}, OS_TIMER_MSG_BASE + 145},  // 145 GPDS_FTD_TIMER
    {1, 42, {0, 0}, OS_TIMER_MSG_BASE + 146},  // 146 MSG_CM_TIMER_1
    {3, 43, {0, 0}, OS_TIMER_MSG_BASE + 147},  // 147 LCD_REFRESH_TIMER
    {1, 43, {0, 0}, OS_TIMER_MSG_BASE + 148},  // 148 LCD_DATAUPDATE_TIMER
    {3, 43, {0, 0}, OS_TIMER_MSG_BASE + 149},  // 149 LCD_TEMPCOMPENSATION_TIMER
    {1, 44, {0, 0}, address_of(&kSimTimerRecords[0])},  // 150 SIM_CONTACT_LOST_TIMER
    {3, 44, {0, 0}, address_of(&kSimTimerRecords[1])},  // 151 SIM_ALIVE_TIMER
    {1, 45, {0, 0}, address_of(&kSimTimerRecords[2])},  // 152 SIM_LWL_TIMER
    {1, 45, {0, 0}, address_of(&kSimTimerRecords[3])},  // 153 SIM_TIMER
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 154},  // 154 JAVA_TIMER_00
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 155},  // 155 JAVA_TIMER_01
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 156},  // 156 JAVA_TIMER_02
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 157},  // 157 JAVA_TIMER_03
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 158},  // 158 JAVA_TIMER_04
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 159},  // 159 JAVA_TIMER_05
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 160},  // 160 JAVA_IDLE_TIMER
    {1, 47, {0, 0}, OS_TIMER_MSG_BASE + 161},  // 161 JAVA_CM_TIMER_1
};

// Runs parallel to kTimers, so timer 2 is at index 0 and timer 161 at index 159. The four nulls
// stand for ids 107 to 110, and code that prints or compares names has to allow for them. A null
// is not the test for a row without an owner: timers 12 and 135 have owner 255 and still have a
// name here. A missing string would go unnoticed by the compiler and shift the names after it,
// just as in the task names.
constexpr const char* kTimerNames[OS_STATIC_TIMER_AMOUNT] = {
    "YBUS_TX_ACK_TIMER",
    "YBUS_SLEEP_TIMER",
    "YBUS_STUCK_TIMER",
    "YBUS_DEACTIVATE_TIMER",
    "RS232_MM_TIMER",
    "RS232_RX_TIMER",
    "RS232_DATACABLE_TIMER",
    "RS232_PNP_TIMER",
    "RS232_ACI_BUSY_TIMER",
    "RS232_PNP_DELAY_TIMER",
    "RS232_MODE_CHANGE_TIMER",
    "STI_SLEEP_TIMER",
    "IRDA_INIT_TIMER",
    "IRDA_MIN_TURN_TIMER",
    "IRDA_SLOT_TIMER",
    "IRDA_FRAME_TIMER",
    "IRDA_SENSE_TIMER",
    "IRDA_POLL_TIMER",
    "IRDA_WATCHDOG_TIMER",
    "IRDA_SWITCH_TIMER",
    "IRDA_DELAY_AFTER_TX_TIMER",
    "IRDA_ULTRA_TIMEOUT_TIMER",
    "IRDA_MGR_WATCHDOG_TIMER",
    "IRDA_MGR_IDLE_TIMER",
    "IRDA_MGR_WAIT_BEFORE_CONNECTIONLESS_TIMER",
    "IRDA_IRDIAL_DCE_TX_TIMER",
    "IRDA_IRDIAL_TTP_TX_TIMER",
    "IRDA_IRCOMM_DCE_TX_TIMER",
    "IRDA_IRCOMM_TTP_TX_TIMER",
    "IRDA_MM_STATE_TIMER",
    "IRDA_HAL_TIMER",
    "IRDA_GENERAL_TIMER",
    "IRTA_TRY_TO_TRANSMIT_TIMER",
    "IRDA_FTD_TIMER",
    "TA_TIMER_0",
    "TA_TIMER_1",
    "TA_TIMER_2",
    "TA_TIMER_3",
    "TA_TIMER_4",
    "TA_TIMER_5",
    "TA_TIMER_6",
    "TA_TIMER_7",
    "TA_TIMER_8",
    "TA_TIMER_9",
    "TA_TIMER_10",
    "TA_TIMER_11",
    "TA_TIMER_12",
    "TA_TIMER_13",
    "TA_TIMER_14",
    "TA_TIMER_15",
    "TA_TIMER_16",
    "TA_TIMER_17",
    "TA_TIMER_18",
    "TA_TIMER_19",
    "PIPE_TIMER_0",
    "PIPE_TIMER_1",
    "PIPE_TIMER_2",
    "PIPE_TIMER_3",
    "PIPE_TIMER_4",
    "PIPE_TIMER_5",
    "PIPE_TIMER_6",
    "PIPE_TIMER_7",
    "PIPE_TIMER_8",
    "PIPE_TIMER_9",
    "MONITOR_CM_TIMER_1",
    "AUDIO_CM_TIMER_1",
    "TONE_TIMER",
    "ASCENDING_RINGING_VOLUME_TIMER",
    "LRS_TIMER",
    "MTC_SHUTDOWN_TIMER",
    "MTC_WATCHDOG_TIMER",
    "MTC_AWAKE_TIMER",
    "MTC_POWER_OFF_IND_TIMER",
    "ACCESSORY_CM_TIMER_1",
    "ACC_DELAY_TIMER",
    "ACC_HOOK_POLL_TIMER",
    "ACC_HOOK_POLL_STRICT_TIMER",
    "CORE_HI_CM_TIMER_1",
    "CORE_LO_CM_TIMER_1",
    "OBEX_PEP_SEND_TIMER",
    "OBEX_VERSIT_IND_TIMER",
    "OBEX_CLIENT_CONNECT_TIMER",
    "OBEX_CLIENT_DISCONNECT_TIMER",
    "OBEX_PEP_ALIVE_TIMER",
    "FILE_CM_TIMER_1",
    "MIDI_CM_TIMER_1",
    "ENERGY_CM_TIMER_1",
    "EM_CHR_INFO_CHARGER_REG_TIMER",
    "EM_CHA_CHARGING_TIMER",
    "EM_CHA_CSV_TIMER",
    "EM_CHA_OSV_TIMER",
    "EM_CHA_CVC_FORCE_OSV_TIMER",
    "EM_CHA_LI_COLD_CHA_FAST_TIMER",
    "EM_MONITOR_REFERENCE_TIMER",
    "EM_MONITOR_SLOW_SAMPLE_TIMER",
    "EM_MONITOR_FAST_SAMPLE_TIMER",
    "EM_MONITOR_WARNING_TIMER",
    "EM_PSM_RECALC_TIMER",
    "EM_PSM_IBAT_FAST_READY_TIMER",
    "EM_PSM_IBAT_ERROR_TIMER",
    "EM_PSM_IBAT_AVG_TIMER",
    "EM_ALIGN_TIMEOUT_TIMER",
    "EM_ALIGN_STATE_TRANS_TIMER",
    "EM_TEMPERATURE_TIMER",
    "PMM_WAIT_FOR_ERASURE_TIMER",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "PND_MEM_RELEASE_TIMER",
    "DUNMOR_UI_TIMER_1",
    "DUNMOR_UI_TIMER_2",
    "DUNMOR_UI_TIMER_3",
    "DUNMOR_UI_TIMER_4",
    "DUNMOR_UI_TIMER_5",
    "DUNMOR_UI_TIMER_6",
    "DUNMOR_UI_TIMER_7",
    "DUNMOR_UI_TIMER_8",
    "DUNMOR_UI_REGEVE_TIMER",
    "CALL_CHARGE_TIMER_1",
    "CALL_CHARGE_TIMER_2",
    "CALL_CHARGE_TIMER_3",
    "CALL_CHARGE_TIMER_4",
    "CALL_CHARGE_TIMER_5",
    "CALL_CHARGE_TIMER_6",
    "CALL_CHARGE_TIMER_7",
    "CALL_CHARGE_TIMER_8",
    "TUNECONTROL_CM_TIMER_1",
    "NET_SIMULATION_TIMER",
    "SMS_SIMULATION_TIMER",
    "CM_SMS_SRV_TIMER1",
    "RTC_TIMER",
    "APPL_PROT_CM_TIMER_1",
    "QN_MS_TIMER",
    "QN_TIMER0",
    "QN_TIMER1",
    "QN_TIMER3",
    "QN_TIMER4",
    "QN_TIMER5",
    "QN_TIMER6",
    "QN_TIMER7",
    "QN_TIMER8",
    "QN_TIMER9",
    "GPDS_FTD_TIMER",
    "MSG_CM_TIMER_1",
    "LCD_REFRESH_TIMER",
    "LCD_DATAUPDATE_TIMER",
    "LCD_TEMPCOMPENSATION_TIMER",
    "SIM_CONTACT_LOST_TIMER",
    "SIM_ALIVE_TIMER",
    "SIM_LWL_TIMER",
    "SIM_TIMER",
    "JAVA_TIMER_00",
    "JAVA_TIMER_01",
    "JAVA_TIMER_02",
    "JAVA_TIMER_03",
    "JAVA_TIMER_04",
    "JAVA_TIMER_05",
    "JAVA_IDLE_TIMER",
    "JAVA_CM_TIMER_1",
};

// Every semaphore is binary; ids 2 and 3 start taken.
struct SemTable {
    // Indexed by the semaphore id itself. The task and timer tables start with id 2 and need an
    // offset, but this one starts with id 0 and has none.
    os_sem_table_entry rows[OS_SEM_AMOUNT];
    // The empty initialiser clears the rows before the loop fills them. Before C++20 a constexpr
    // constructor has to initialise each member, so leaving it out would cost the table its
    // compile-time construction. Having a constructor written here also lets kSems be a constant
    // without an initialiser of its own.
    constexpr SemTable() : rows() {
        // The second value is the starting count: id 1 gets {1, 1}, ids 2 and 3 get {1, 0}, and id
        // 4 gets {1, 1} again. The comparison with both ids is evaluated before the question mark,
        // so the 0 applies to either of them. The cast is needed because the value depends on the
        // loop variable, and braces don't accept an int that might not fit into eight bits. A new
        // semaphore that must start taken has to be added to this condition.
        for (unsigned id = 0; id < OS_SEM_AMOUNT; ++id) rows[id] = {1, static_cast<std::uint8_t>(id == 2 || id == 3 ? 0 : 1)};
    }
};
// Built by the compiler, so the rows are complete before any start-up code runs. The object must
// keep static storage, because the table set below stores a pointer to its rows and not the rows
// themselves.
constexpr SemTable kSems;

}  // namespace

// Bundles the five tables in the order tasks, task names, timers, timer names, semaphores, the
// same order in which os_task.cpp fills its empty set. The two name tables have the same element
// type, so exchanging them would still compile and only show up as wrong names. Defining the set
// doesn't make it active: os_kernel_tables_get returns the empty set until os_kernel_tables_use is
// given a pointer to this one. That pointer is kept, so the set and the arrays behind it have to
// live as long as the kernel uses them.
const os_kernel_tables os_builtin_tables = {kTasks, kTaskNames, kTimers, kTimerNames, kSems.rows};
