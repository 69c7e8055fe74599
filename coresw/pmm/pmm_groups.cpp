#include "pmm_groups.h"

#include <array>

namespace {

// Categories: 0 manager and system data, 1 settings, 2 application stores,
// 3 large stores. Reservations include the 12-byte header of each record.
constexpr std::uint32_t kSmall = 4096;
constexpr std::uint32_t kSettings = 16384;
constexpr std::uint32_t kStore = 65536;
// A phonebook record at its largest, with its header.
constexpr std::uint32_t kPhonebookRecord = 897 + 12;

constexpr pmm_group_def S(std::uint8_t id, std::uint8_t cat, std::uint16_t max, std::uint32_t bytes) {
    return {id, cat, max, 0, max, max, bytes};
}

// The table index is the position.
constexpr pmm_group_def kGroups[] = {
    S(0, 0, 16, kSmall),          // the manager's own records
    S(3, 1, 4, kSmall),           // accessory settings
    S(4, 1, 16, kSettings),       // user, variant and product data
    S(5, 0, 4, kSmall),           // warranty record
    S(7, 0, 64, kSettings),       // A/D calibration
    S(8, 1, 64, kSettings),       // time server
    S(9, 2, 16, kStore),          // stored tunes
    S(10, 1, 32, kSmall),         // tone type settings
    S(11, 0, 96, kSettings),      // monitor items and counters
    S(12, 1, 4, kSmall),          // SMS server settings
    S(13, 1, 64, kSettings),      // general settings items
    S(19, 2, 64, kSmall),         // message folders
    S(24, 1, 64, kSmall),         // countdown and interval timers
    S(33, 1, 4, 64),              // AVC settings
    // The WAP settings store: the active indexes, the 20 setting sets, their
    // bearer selectors, bearer records and strings (the settings' 740 and the
    // browser's four persistent log slots of 95 characters), each the data
    // and framing bytes plus a header per record.
    {34, 2, 2, 0, 2, 2, 6 + 2 * 12},
    S(35, 0, 1, 22),              // security code
    {36, 2, 20, 0, 20, 20, 1080 + 20 * 12},
    {37, 2, 40, 0, 40, 40, 120 + 40 * 12},
    {38, 2, 200, 0, 200, 200, 1880 + 200 * 12},
    {39, 2, 0, 744, 744, 0, 27400 + 4 * (2 + 2 * 95) + 744 * 12},
    S(41, 1, 2, 64),              // help setting
    S(43, 0, 4, 64),              // start-up mode, watchdog flags
    S(44, 1, 8, kSmall),          // GPRS settings
    S(48, 1, 2, 64),              // thermometer
    S(50, 1, 32, kSmall),         // network server
    S(51, 2, 512, kStore),        // calendar notes
    S(53, 1, 2, 64),
    S(54, 0, 4, 256),             // energy management
    S(56, 1, 4, kSmall),          // calendar settings
    // The phonebook: one record per location of each memory, room for all
    // of them at the largest record (897 bytes); 0x42 keeps the small data
    // records of the memories and the server.
    S(58, 2, 300, 300 * kPhonebookRecord),  // phone memory
    S(59, 2, 20, 20 * kPhonebookRecord),    // call log 1
    S(60, 2, 10, 10 * kPhonebookRecord),    // call log 2
    S(61, 2, 10, 10 * kPhonebookRecord),    // call log 3
    S(62, 2, 9, 9 * kPhonebookRecord),      // speed dial
    S(63, 2, 4, 4 * kPhonebookRecord),      // voice mailbox
    S(64, 2, 1, 1 * kPhonebookRecord),      // (no memory uses it)
    S(65, 2, 5, 5 * kPhonebookRecord),      // caller groups
    S(66, 2, 512, kStore),        // phonebook data records
    // The service inbox's SI list: record 0 the list head (2 bytes), SIs
    // created from 1, room for 10 of the longest (26 bytes and 670
    // characters).
    {77, 2, 1, 10, 11, 1, 2 + 12 + 10 * (1366 + 12)},
    S(83, 2, 64, kSettings),      // certificate store
    // The bookmark store: the list head (record 0) and entries created from
    // 1, room for 40 of the longest (a 255-unit URL, a 50-unit title).
    {84, 2, 1, 127, 128, 1, (3 + 12) + 40 * (9 + 2 * (255 + 50) + 12)},
    S(87, 1, 1, 16),              // waiting flags
    S(88, 1, 1, 256),             // emergency list
    S(91, 2, 1, 2100),            // predictive input
    S(92, 1, 1, 64),              // light settings
    S(94, 0, 1, 62),              // SIM identities
    S(95, 0, 2, 26),               // security level, power-on lock
    S(96, 1, 16, kSmall),         // time settings
    S(97, 1, 4, 256),             // calorie counter
    S(101, 1, 4, 256),            // timed profiles
    S(107, 1, 26, kSmall),        // FM radio presets
    S(108, 1, 1, 16),             // sound level meter
    S(109, 1, 2, 64),             // flashlight
    S(110, 1, 1, 32),             // writing language
    S(117, 1, 8, 1024),           // SIM server
    S(118, 0, 1, 13),              // wrong security code count
    S(123, 1, 8, 256),            // accessory application
    S(127, 2, 25, kStore),        // Java download links
    S(140, 2, 256, kStore),       // message stores
    // The SMS store's message names (one per place of the phone memory,
    // 40 characters and the terminator), user folder names and status
    // records (one per place).
    S(141, 2, 150, 150 * (82 + 12)),
    S(142, 2, 64, kSettings),
    S(143, 2, 150, kSettings),
    S(145, 2, 64, kSettings),
    S(146, 2, 64, kSettings),
    S(147, 2, 64, kSettings),
    S(150, 2, 255, kSettings),    // the SMS store's SIM text cache: one per SIM record
    S(161, 1, 20, 1024),          // cell broadcast topics
    // The cell broadcast pages: 75 records of 100 bytes.
    S(162, 1, 75, 75 * (100 + 12)),
    S(163, 1, 1, 32),             // cell broadcast settings
    S(165, 1, 2, 64),             // GPRS counters
    S(180, 1, 1, 1200),           // stopwatch results
    S(181, 1, 16, kSmall),        // profile server
    S(190, 1, 1, 300),            // SS application settings
    S(193, 0, 8, kSmall),         // trace configuration
    S(195, 1, 2, 300),            // engine strings
    S(197, 1, 1, 16),             // two-choice setting
    S(203, 1, 3, 64),             // keyguard
    S(205, 2, 64, kSettings),     // certificate store
    S(206, 2, 64, kSettings),     // certificate store
    S(207, 1, 2, 200),            // WIM manager
    S(208, 0, 1, 64),             // flash identification backup
    S(213, 1, 2, 64),             // screen saver: its settings and the default image
    S(217, 0, 1, 64),             // random seed
    S(218, 1, 2, 64),             // contrast, colour scheme
    // The service inbox's SLs, created from 0, room for 10 of the longest
    // (12 bytes and 255 characters).
    {224, 2, 0, 10, 10, 0, 10 * (522 + 12)},
    S(225, 1, 3, 64),             // fixed-folder language, media list sort
    // The message engine's settings: record 0 the MMS settings (8 bytes),
    // 1 to 30 the waiting MMS notifications (364 bytes each).
    {228, 1, 31, 0, 31, 31, (8 + 12) + 30 * (364 + 12)},
    {230, 3, 256, 768, 1024, 256, 102400},  // HTTP persistent storage
    S(231, 1, 1, 64),             // screen saver and operator logo option

    // The WAP services' settings records: date and time (one record of 20
    // bytes), the browser's environment settings (one of 522), the
    // application settings of the setting sets (records 0 to 9 for browsing,
    // 10 to 19 for messaging, of varying size) and the engine application's
    // option records (0 and 1, 26 bytes each).
    S(55, 1, 1, 20 + 12),
    S(76, 1, 1, 522 + 12),
    S(106, 2, 20, kSettings),
    S(191, 1, 2, 2 * (26 + 12)),

    // The message settings: items 0 to 6 (12, 42, 1340, 2, 2, 68 and 68
    // bytes) and items 7 to 9 (a byte each).
    S(194, 1, 7, (12 + 42 + 1340 + 2 + 2 + 68 + 68) + 7 * 12),
    S(152, 1, 3, 3 * (1 + 12)),
};

constexpr std::array<std::uint8_t, 256> build_index() {
    std::array<std::uint8_t, 256> index{};
    for (auto& v : index) v = PMM_GROUP_INDEX_NONE;
    for (std::size_t i = 0; i < sizeof kGroups / sizeof kGroups[0]; ++i) index[kGroups[i].id] = static_cast<std::uint8_t>(i);
    return index;
}
constexpr std::array<std::uint8_t, 256> kIndex = build_index();

static_assert(sizeof kGroups / sizeof kGroups[0] < PMM_GROUP_INDEX_NONE);

}  // namespace

std::uint8_t pmm_group_index(std::uint8_t group) { return kIndex[group]; }

const pmm_group_def* pmm_group_at(std::uint8_t index) {
    return index < pmm_group_count() ? &kGroups[index] : nullptr;
}

std::uint8_t pmm_group_count() { return static_cast<std::uint8_t>(sizeof kGroups / sizeof kGroups[0]); }
