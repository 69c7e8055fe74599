// Direct access to the card: the read by path and the raw APDU.
#include "upl_direct.h"

#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_number.h"

namespace {

constexpr std::uint16_t kNotDf = 51, kNotFile = 52, kNotRead = 53;
constexpr std::uint8_t kModeAbsolute = 4;
constexpr std::size_t kPiece = 255;
constexpr std::uint8_t kTransparent = 0, kLinear = 1, kCyclic = 3;

bool Lost(std::uint16_t answer) { return answer == SIM_ANS_NO_CARD || answer == SIM_ANS_MAX_REACHED; }

// A record for the events: the bytes copied into a new block. Null when
// no memory could be had.
sim_upl_data_record* Record(const std::uint8_t* bytes, std::size_t n) {
    auto* r = static_cast<sim_upl_data_record*>(os_block_alloc(sizeof(sim_upl_data_record)));
    if (!r) return nullptr;
    r->length = 0;
    r->data = nullptr;
    if (n) {
        r->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
        if (r->data) {
            std::memcpy(r->data, bytes, n);
            r->length = static_cast<std::uint16_t>(n);
        }
    }
    return r;
}

void Post(std::uint16_t event, SimWord code, sim_upl_data_record* record) {
    sim_event_post(sim_event_word(event, 2), code, reinterpret_cast<SimWord>(record));
}

struct ReadResult {
    std::uint16_t code = 0;  // 1 read, 51, 52, 53, or 0
    bool lost = false;
};

ReadResult ReadFile(std::uint16_t file, std::uint8_t high, std::uint8_t low, std::uint16_t wanted,
                    std::uint8_t* out, std::size_t* got) {
    ReadResult r;
    *got = 0;
    sim_flags.current_ef = 0;  // selected again whatever the cache says
    const std::uint16_t selected = upl_ef_select(file);
    if (selected != UPL_EF_SELECTED) {
        r.lost = Lost(selected);
        r.code = kNotFile;
        return r;
    }
    void* block = nullptr;
    const std::uint16_t answer = sim_cmd_get_response(&block);
    if (answer != SIM_ANS_SELECT_EF || !block) {
        if (block) os_block_dealloc(block);
        r.lost = Lost(answer);
        r.code = kNotFile;
        return r;
    }
    const auto* ef = static_cast<const sim_l2_answer_ef*>(block);
    const std::uint16_t size = ef->file_size;
    const std::uint8_t structure = ef->bytes[SIM_L2_EF_STRUCTURE];
    const std::uint8_t record_length = ef->bytes[SIM_L2_EF_RECORD_LENGTH];
    os_block_dealloc(block);
    if (structure == kTransparent) {
        const std::uint16_t offset = static_cast<std::uint16_t>(high << 8 | low);
        // An offset at or past the end reads nothing.
        if (offset >= size) {
            r.code = kNotRead;
            return r;
        }
        const std::size_t n = std::min<std::size_t>(wanted, size - offset);
        while (*got < n) {
            const std::size_t piece = std::min(kPiece, n - *got);
            void* data = nullptr;
            const std::uint16_t a = sim_cmd_read_binary(static_cast<std::uint16_t>(offset + *got),
                                                        static_cast<std::uint8_t>(piece), &data);
            const auto* d = static_cast<const sim_l2_answer_data*>(data);
            const bool ok = a == SIM_ANS_READ_BINARY && d && d->length >= piece;
            if (ok) std::memcpy(out + *got, d->data ? d->data : d->bytes, piece);
            if (data) os_block_dealloc(data);
            if (!ok) {
                r.lost = Lost(a);
                r.code = kNotRead;
                *got = 0;
                return r;
            }
            *got += piece;
        }
        r.code = 1;
        return r;
    }
    if (structure == kLinear || structure == kCyclic) {
        // An offset at or past the record's end reads nothing.
        if (low >= record_length) {
            r.code = kNotRead;
            return r;
        }
        const std::size_t n = std::min<std::size_t>(wanted, record_length - low);
        void* data = nullptr;
        const std::uint16_t a = sim_cmd_read_record(high, kModeAbsolute, record_length, &data);
        const auto* d = static_cast<const sim_l2_answer_data*>(data);
        const bool ok = a == SIM_ANS_READ_RECORD && d && d->length >= low + n;
        if (ok) {
            std::memcpy(out, (d->data ? d->data : d->bytes) + low, n);
            *got = n;
        }
        if (data) os_block_dealloc(data);
        r.lost = !ok && Lost(a);
        r.code = ok ? 1 : kNotRead;
        return r;
    }
    return r;
}

}  // namespace

std::uint16_t upl_path_read(const std::uint8_t* path, std::uint8_t offset_high, std::uint8_t offset_low,
                            std::uint16_t length) {
    std::uint16_t ids[4];
    std::size_t count = 0;
    for (; count < 4; ++count) {
        ids[count] = static_cast<std::uint16_t>(path[2 * count] << 8 | path[2 * count + 1]);
        if (ids[count] == 0 || ids[count] == 0xFFFF) break;
    }
    ReadResult r;
    std::size_t got = 0;
    // At most the file's 65535 bytes, as the length field allows.
    std::uint8_t* data = length ? static_cast<std::uint8_t*>(os_block_alloc(length)) : nullptr;
    if (count == 0 || (length && !data)) {
        r.code = 0;
    } else {
        // The DFs after the current one (looked for from the last id back).
        std::size_t start = 0;
        for (std::size_t i = count; i-- > 0;) {
            if (ids[i] == upl_current_df()) {
                start = i + 1;
                break;
            }
        }
        int selected = UPL_DF_SELECTED;
        for (std::size_t i = start; i + 1 < count; ++i) {
            selected = upl_df_select(ids[i]);
            if (selected != UPL_DF_SELECTED) break;
        }
        const std::uint16_t file = ids[count - 1];
        if (selected == UPL_DF_FAILED) {
            r.code = kNotDf;
        } else if (selected != UPL_DF_SELECTED) {
            r.lost = selected == UPL_DF_NO_CARD;
        } else if (start >= count) {
            // The path ends at the current DF.
            r.code = kNotFile;
        } else if (file & 0x1000) {
            r.code = kNotFile;
        } else {
            r = ReadFile(file, offset_high, offset_low, length, data, &got);
        }
    }
    std::uint8_t posted = UPL_READ_FAILED;
    if (r.lost) posted = UPL_READ_FAILED;
    else if (r.code == 1) posted = UPL_READ_OK;
    else if (r.code == kNotDf || r.code == kNotFile) posted = UPL_READ_NO_FILE;
    else if (r.code == kNotRead) posted = UPL_READ_NOT_READ;
    Post(SIM_EV_CARD_READ, posted, Record(data, posted == UPL_READ_OK ? got : 0));
    if (data) os_block_dealloc(data);
    return r.lost ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

UplApduCase upl_apdu_case(const std::uint8_t* apdu, std::size_t length) {
    if (length == 4) return {1, 0, 0};
    if (length == 5) return {2, 0, apdu[4]};
    if (length > 5 && apdu[4] != 0 && length == apdu[4] + 5u) return {3, apdu[4], 0};
    if (length > 6 && apdu[4] != 0 && length == apdu[4] + 6u) return {4, apdu[4], apdu[length - 1]};
    return {0, 0, 0};
}

std::size_t upl_apdu_answer_bytes(const std::uint8_t* answer, std::size_t length, std::uint8_t le,
                                  std::uint8_t* out) {
    if (length <= 2) {
        std::memcpy(out, answer, length);
        return length;
    }
    std::size_t body = length - 3;  // after the procedure byte, before SW1 SW2
    if (le) body = std::min<std::size_t>(body, le);
    std::memcpy(out, answer + 1, body);
    out[body] = answer[length - 2];
    out[body + 1] = answer[length - 1];
    return body + 2;
}

namespace {

// The code of a direct answer, with its record for 684.
std::uint16_t DirectCode(std::uint16_t answer) {
    switch (answer) {
    case SIM_ANS_OK: return UPL_APDU_OK;
    case SIM_ANS_NO_CARD: return UPL_APDU_NO_CARD;
    case SIM_ANS_DIRECT_ERROR: return UPL_APDU_ERROR;
    case SIM_ANS_DIRECT_TIMEOUT: return UPL_APDU_TIMEOUT;
    default: return UPL_APDU_OTHER;
    }
}

}  // namespace

// The answer block of a raw exchange when it carries the card's bytes
// (codes 2 and 103), else null.
static const sim_l2_answer_direct* Direct(std::uint16_t answer, void* block) {
    return (answer == SIM_ANS_OK || answer == SIM_ANS_STATUS) ? static_cast<const sim_l2_answer_direct*>(block)
                                                              : nullptr;
}

static void Free(std::uint16_t answer, void* block) {
    if (const sim_l2_answer_direct* d = Direct(answer, block); d && d->data) os_block_dealloc(d->data);
    if (block) os_block_dealloc(block);
}

std::uint16_t upl_apdu_send(std::uint8_t* apdu, std::uint16_t length) {
    const UplApduCase c = apdu ? upl_apdu_case(apdu, length) : UplApduCase{};
    if (c.number == 0) {
        if (apdu) os_block_dealloc(apdu);
        Post(SIM_EV_APDU, UPL_APDU_BAD_LENGTH, Record(nullptr, 0));
        return UPL_RC_DONE;
    }
    const bool expects_data = c.number == 2 || c.number == 4;
    std::uint8_t header[5] = {apdu[0], apdu[1], apdu[2], apdu[3], c.number == 1 ? std::uint8_t{0} : apdu[4]};
    void* block = nullptr;
    std::uint16_t answer =
        sim_cmd_raw_apdu(header, expects_data, c.data_length ? apdu + 5 : nullptr, c.data_length, &block);
    os_block_dealloc(apdu);
    if (answer == SIM_ANS_STATUS && expects_data) {
        // 61 XX: the response data are fetched with the command's class.
        const sim_l2_answer_direct* d = Direct(answer, block);
        const std::uint8_t waiting = d && d->data && d->length >= 2 ? d->data[d->length - 1] : 0;
        Free(answer, block);
        block = nullptr;
        answer = sim_cmd_get_response_cla(static_cast<std::uint8_t>(header[0] & 0x0F), waiting, &block);
    }
    const std::uint16_t code = answer == SIM_ANS_STATUS ? UPL_APDU_OK : DirectCode(answer);
    const sim_l2_answer_direct* d = Direct(answer, block);
    sim_upl_data_record* record = nullptr;
    if (code == UPL_APDU_OK && d && d->data) {
        std::uint8_t bytes[300];
        const std::size_t n = upl_apdu_answer_bytes(d->data, std::min<std::size_t>(d->length, 258), c.le, bytes);
        record = Record(bytes, n);
    } else {
        record = Record(nullptr, 0);
    }
    Free(answer, block);
    Post(SIM_EV_APDU, code, record);
    return code == UPL_APDU_NO_CARD ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

std::uint16_t upl_direct_request(void* message, bool* handled) {
    *handled = true;
    const std::uint16_t id = *static_cast<const std::uint16_t*>(message);
    if (id == SIM_UPL_READ_BY_PATH) {
        const auto* r = static_cast<const sim_upl_path_req*>(message);
        return upl_path_read(r->path, r->offset_high, r->offset_low, r->length);
    }
    if (id == SIM_UPL_APDU) {
        const auto* r = static_cast<const sim_upl_apdu_cmd*>(message);
        return upl_apdu_send(r->command.data, r->command.length);
    }
    *handled = false;
    return UPL_RC_DONE;
}
