/*
 * Checks the SS message readers against rules worked out here from the raw bytes: for each input
 * the code states whether the unpack must accept it, and aborts when the answer differs. Byte 0
 * modulo 8 selects one of seven unpack and pack pairs, which all go through Run, or the USSD
 * string decoding, which has its own branch. A change to what a reader accepts therefore has to be
 * made in its condition here too.
 */
#include "ss_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ss_msg.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Compares every byte with the 0xA5 fill that Run gives the record, padding included, so even a
// partly filled record is noticed.
template <class T>
bool Untouched(const T& record) {
    T marked;
    std::memset(&marked, 0xA5, sizeof marked);
    return std::memcmp(&marked, &record, sizeof record) == 0;
}

// Unpacks `p`; a refused payload leaves the record as it was; a read one
// packs into a message of its full length that reads back the same record
// (unless `one_way`: an error kind the pack does not write).
template <class T>
void Run(const std::uint8_t* p, std::uint32_t n, std::uint32_t full, bool expected,
         bool (*unpack)(const std::uint8_t*, std::uint32_t, std::uint8_t*, T*),
         void (*pack)(std::uint8_t, std::uint8_t*, const T*), bool one_way = false) {
    T record;
    std::memset(&record, 0xA5, sizeof record);
    std::uint8_t transaction = 0x5A;
    const bool read = unpack(p, n, &transaction, &record);
    Check(read == expected);
    if (!read) {
        Check(Untouched(record) && transaction == 0x5A);
        return;
    }
    Check(transaction == p[0]);
    if (one_way) return;
    std::vector<std::uint8_t> again(full);
    pack(transaction, again.data(), &record);
    T back;
    // Starts as a copy of the first record, so bytes the unpack does not write compare equal and a
    // difference comes from a field it did write.
    std::memcpy(&back, &record, sizeof back);
    std::uint8_t again_transaction = 0;
    Check(unpack(again.data(), full, &again_transaction, &back));
    Check(again_transaction == transaction && std::memcmp(&back, &record, sizeof back) == 0);
}

}  // namespace

int ss_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t pick = data[0] % 8;
    if (pick == 7) {
        if (size < 2) return 0;
        const std::uint32_t room = data[1];
        // The record cut to its count (at most its 160 octets).
        std::vector<std::uint8_t> bytes(data + 2, data + size);
        if (bytes.size() < 4) return 0;
        // Ten bytes with a count of 20 get the count lowered to 6. A count of 200 with 300 bytes
        // behind it is cut to 4 + SS_USSD_DATA_MAX bytes but keeps its 200, so the decoding also
        // meets counts above the maximum.
        const std::size_t count = bytes[3] > SS_USSD_DATA_MAX ? SS_USSD_DATA_MAX : bytes[3];
        if (bytes.size() > 4 + count) bytes.resize(4 + count);
        if (bytes.size() < 4 + count) bytes[3] = static_cast<std::uint8_t>(bytes.size() - 4);
        std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[bytes.size()]);
        std::memcpy(record.get(), bytes.data(), bytes.size());
        // With room 0 one unit is allocated, but the decoding is still told 0 and has to refuse.
        std::unique_ptr<ucs2_char[]> out(new ucs2_char[room ? room : 1]);
        const bool decoded = gsm_ussd_string_decode(reinterpret_cast<const UssdData*>(record.get()), out.get(), room);
        // Refused are a room of 0 and the values 0x60 to 0x7F in byte 1; everything else must
        // decode.
        Check(decoded == (room != 0 && (bytes[1] & 0xE0) != 0x60));
        if (decoded) {
            std::uint32_t k = 0;
            while (k < room && out[k]) ++k;
            Check(k < room);  // terminated inside the room
        }
        return 0;
    }
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size - 1 ? size - 1 : 1]);
    std::memcpy(copy.get(), data + 1, size - 1);
    const std::uint8_t* p = size > 1 ? copy.get() : nullptr;
    const auto n = static_cast<std::uint32_t>(size - 1);
    // Stays 0 for payloads under two bytes, where p may be null.
    const std::uint8_t id = n >= 2 ? p[1] : 0;
    switch (pick) {
    case 0:
        Run<SsRequest>(p, n, SS_SERVICE_REQ_LEN,
                       n >= SS_SERVICE_REQ_LEN && (id == SS_SERVICE_REQ || id == SS_SAT_SERVICE_REQ),
                       ss_msg_service_req_unpack, ss_msg_service_req_pack);
        break;
    case 1:
        Run<SsResult>(p, n, SS_SERVICE_RESP_LEN, n >= SS_SERVICE_RESP_LEN && id == SS_SERVICE_RESP,
                      ss_msg_service_resp_unpack, ss_msg_service_resp_pack);
        break;
    case 2:
        // The length byte may claim no more than what follows the first four bytes: with n = 10,
        // p[2] goes up to 6. The test for n >= 4 comes first because n - 4 is unsigned and would
        // wrap.
        Run<SsRawResult>(p, n, SS_RAW_RESULT_IND_LEN, n >= 4 && id == SS_RAW_RESULT_IND && p[2] <= n - 4,
                         ss_msg_raw_result_ind_unpack, ss_msg_raw_result_ind_pack);
        break;
    case 3:
        // An error with 9 in byte 3 is checked for its reading alone, without the round trip
        // through the pack.
        Run<SsError>(p, n, SS_ERROR_RESP_LEN, n >= SS_ERROR_RESP_LEN && id == SS_ERROR_RESP, ss_msg_error_resp_unpack,
                     ss_msg_error_resp_pack, n >= 4 && p[3] == 9);
        break;
    case 4:
        Run<UssdStringBlock>(p, n, SS_USSD_REQ_LEN,
                             n >= SS_USSD_REQ_LEN && (id == SS_USSD_REQ || id == SS_SAT_USSD_REQ) &&
                                 p[4] <= SS_USSD_DATA_MAX,
                             ss_msg_ussd_req_unpack, ss_msg_ussd_req_pack);
        break;
    case 5:
        Run<UssdData>(p, n, SS_USSD_IND_LEN, n >= SS_USSD_IND_LEN && id == SS_USSD_IND && p[5] <= SS_USSD_DATA_MAX,
                      ss_msg_ussd_ind_unpack, ss_msg_ussd_ind_pack);
        break;
    default:
        Run<SsNotification>(p, n, SS_NOTIFY_IND_LEN, n >= SS_NOTIFY_IND_LEN && id == SS_NOTIFY_IND,
                            ss_msg_notify_ind_unpack, ss_msg_notify_ind_pack);
        break;
    }
    return 0;
}
