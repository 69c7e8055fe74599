// The catalogue requests and the profile's settings on arbitrary payloads.
#include "srvtone_catalogue_fuzz_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "language_pack.h"
#include "os_mem.h"
#include "pmm.h"
#include "ppm_writer.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "tones.h"

namespace {

// Byte 1 of a message is reduced modulo the size of this table, so whatever its value it lands on
// a request: 9 % 8 = 1 gives TONE_SAVE_REQ. The last two ids go to the profile's routines, the six
// before them to the catalogue. Reordering the entries changes what a kept input does.
constexpr std::uint8_t kIds[] = {TONE_LIST_REQ, TONE_SAVE_REQ,      TONE_DELETE_REQ, TONE_GET_REQ,
                                 TONE_SAVE_PART_REQ, TONE_READ_PART_REQ, 0x02, 0x0B};

// Runs on across inputs and is not reset, so a caller has to compare the value before and after.
unsigned long g_answers = 0;

// Every answer must be one the client reads: its id, and its unpack.
OocWord Answer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    // The answer arrives as the second argument and belongs to this handler, which frees it at the
    // end.
    auto* m = ooc_as<std::uint8_t>(a2);
    ++g_answers;
    const std::uint32_t n = kmf_payload_available(m);
    if (n < 3) __builtin_trap();
    bool read = true;
    switch (m[1]) {
        // The same message is unpacked twice, as a list and as an array, each released by its own
        // routine. Only a refusal of the first form traps.
        case TONE_LIST_RESP: {
            ToneListResp list{};
            read = srvtone_kmf_tone_list_unpack(m, &list);
            if (read) srvtone_tone_list_free(list.entries);
            ToneListResp with_sizes{};
            with_sizes.options = SRVTONE_LIST_RECORD_SIZE;
            // Entries keep their lengths whatever the option.
            if (srvtone_kmf_tone_list_unpack_array(m, &with_sizes))
                srvtone_tone_list_array_free(with_sizes.entries, with_sizes.count);
            break;
        }
        case TONE_GET_RESP: {
            ToneGetResp got{};
            read = srvtone_kmf_tone_get_resp_unpack(m, &got);
            // Runs whether or not the unpack succeeded, unlike the list's free.
            srvtone_tone_get_resp_free(&got);
            break;
        }
        case TONE_READ_PART_RESP: {
            ToneReadPartResp part{};
            read = srvtone_kmf_tone_read_part_resp_unpack(m, &part);
            break;
        }
        case TONE_SAVE_PART_RESP: {
            ToneSavePartResp part{};
            read = srvtone_kmf_tone_save_part_resp_unpack(m, &part);
            break;
        }
        case TONE_SAVE_RESP:
        case TONE_DELETE_RESP:
        case TONE_GET_FAIL_RESP: {
            ToneStatusOnlyResp r{};
            read = srvtone_kmf_status_resp_unpack(m, &r);
            break;
        }
        // An id the client has no unpack for counts as unread, so it traps below.
        default:
            read = false;
            break;
    }
    if (!read) __builtin_trap();
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kEvents[] = {{CL_SEND_RESPONSE, Answer}, {0, nullptr}};
// Derives from the connection layer and handles the one event that carries a response, so what the
// catalogue sends to this object lands in Answer.
const OocClass kSenderClass = {&kSenderClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "FuzzSender"};

const std::filesystem::path& Folder() {
    static const std::filesystem::path* dir = [] {
        // The process id keeps fuzzers running side by side out of each other's stores. The path
        // object is never deleted, so the exit handler can still use it.
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("srvtone_catalogue_fuzz_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d / "pmm");
        return d;
    }();
    static const bool removed_at_exit = [] {
        std::atexit([] {
            // The permanent memory is stopped before its folder goes away. The error_code form of
            // the removal keeps a failure from throwing during exit.
            pmm_stop();
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        });
        return true;
    }();
    (void)removed_at_exit;
    return *dir;
}

// Phone memory, the pack of our tones and the permanent memory, once.
bool Ready() {
    // The outcome is kept, a failure too: after one failed setup each later input returns at once.
    // The properties are set before pmm_init and the tone table load.
    static const bool ready = [] {
        const std::filesystem::path& dir = Folder();
        ppmgen::PackWriter writer("catalogue fuzz", "US");
        ppmgen::add_tones(writer);
        const ppmgen::Bytes pack = writer.finish();
        std::FILE* f = std::fopen((dir / "fuzz.ppm").c_str(), "wb");
        if (!f) return false;
        const bool written = std::fwrite(pack.data(), 1, pack.size(), f) == pack.size();
        std::fclose(f);
        if (!written) return false;
        SimConfigSetProperty("rundir", (dir.string() + "/").c_str());
        SimConfigSetProperty("language_pack", "fuzz.ppm");
        ppm_unload_for_test();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, (dir / "pmm").c_str(), 0);
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        return pmm_started() && srvtone_tonetable_load(true) == 1;
    }();
    return ready;
}

}  // namespace

unsigned long srvtone_catalogue_fuzz_answers() { return g_answers; }

// Gives 0 both for an empty store and when the setup or the count fails.
unsigned srvtone_catalogue_fuzz_stored() {
    std::uint16_t count = 0;
    return Ready() && pmm_group_record_count_get(SRVTONE_STORED_GROUP, &count) == PMM_OK ? count : 0;
}

// The inverse of the splitting in srvtone_catalogue_fuzz_one: payloads {0, 1} and {0, 6, 5} become
// 2 0 1 3 0 6 5. A longer payload is cut to 255, the most a length byte can hold.
std::vector<std::uint8_t> srvtone_catalogue_fuzz_input(const std::vector<std::vector<std::uint8_t>>& messages) {
    std::vector<std::uint8_t> input;
    for (const auto& m : messages) {
        const std::size_t n = std::min<std::size_t>(m.size(), 255);
        input.push_back(static_cast<std::uint8_t>(n));
        input.insert(input.end(), m.begin(), m.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return input;
}

void srvtone_catalogue_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (!Ready()) return;
    // Each input starts from an empty store.
    pmm_group_clear(SRVTONE_STORED_GROUP);
    ConnLayer server{};
    ConnLayer sender{};
    sender.cls = &kSenderClass;
    // Shared by the messages of one input, so a request can build on what an earlier one left;
    // freed after the last.
    SrvtoneCatalogue catalogue{};
    for (std::size_t at = 0; at < size;) {
        // With 5 bytes in all and a first length byte of 9, min(9, 4) takes the 4 that remain. The
        // subtraction cannot wrap, because at is below size.
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        if (n == 0) {
            // A zero length, or a length byte at the very end, is stepped over; without this the
            // loop would not advance.
            ++at;
            continue;
        }
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
        if (!m) break;
        std::memcpy(m, data + at + 1, n);
        at += 1 + n;
        if (n >= 2) m[1] = kIds[m[1] % sizeof kIds];
        if (n >= 2 && m[1] == 0x02) {
            srvtone_profile_answer(m);
        } else if (n >= 2 && m[1] == 0x0B) {
            // The handler must accept a message exactly when it has an id byte, so refusing a
            // listed request traps just as accepting a one-byte message does.
            srvtone_profile_changed(m);
        } else if (srvtone_catalogue_handle(&server, &catalogue, &sender, m) != (n >= 2)) {
            __builtin_trap();
        }
        // The request stays with this loop whichever routine read it.
        CM_KMFMes_Free(m);
    }
    srvtone_catalogue_free(&catalogue);
}
