// Checks and helpers the tests of both stores' transfers share: the
// answers an application receives, the ports a store releases, the OBEX
// client PUT as the OBEX server sees it and python3-vobject as the oracle
// of the versit text a store sends.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "versit_harness.h"

namespace vst {

// The phone OS and the versit server started with both stores, settled,
// the records cleared.
void begin();

// Whether `part` is in `text`; how often.
bool has(const std::string& text, const std::string& part);
std::size_t count(const std::string& text, const std::string& part);

// A phone message as its bytes; the message freed. Empty (and a failure)
// for none.
vsh::Bytes take(std::uint8_t* m);

// What `who` received with `key`, in order.
std::vector<vsh::Received> keyed(vsh::Who who, std::uint16_t key);

// The application's next message `key`: {tid, ?, status, ...}.
void expect_status(std::uint16_t key, std::uint8_t status, std::uint8_t tid);

// Whether each of the ports' `handles` was released (WDP message 17) since
// the last clear.
void expect_ports_released(std::span<const std::uint8_t> handles);

// A store's client connect accepted (in session `session`) and its put
// headers request checked for the Length `length` and accepted; the put
// headers request into *headers and the put data request returned.
vsh::ObexSent put_to_data(std::uint8_t session, std::uint32_t length, vsh::ObexSent* headers);

// ---- The IrMC peer through the OBEX server ----

// A put data indication of `session`: `body` as its Body (End of Body when
// final), or none; the final flag in byte 3.
void put_data(std::uint8_t session, const std::string& body, bool final_packet);
void put_no_body(std::uint8_t session, bool final_packet);

// The store's next get data response: its final flag, status and Body.
struct GetAnswer {
    std::uint8_t final_flag = 0;
    std::uint8_t status = 0;
    std::string body;
    bool has_body = false;
};
GetAnswer next_get_data(std::uint8_t session);
// The store's next put data response: its status.
std::uint8_t next_put_status(std::uint8_t session);

// Which of `handles` the WDP server got message `key` (0x2611 release,
// 0x260F hold) for since the last clear.
std::set<std::uint8_t> handles_seen(std::uint16_t key, const std::set<std::uint8_t>& handles);

// The store takes the infrared send `request` (transaction 0x55) at once:
// answered with `answer_key` status 0, it asks a client connect; the
// connect refused in `session`, the send ends with `result_key` status 1
// and transaction `result_tid`. The records are cleared afterwards.
void expect_send_taken(const vsh::Bytes& request, std::uint16_t answer_key, std::uint16_t result_key,
                       std::uint8_t result_tid, std::uint8_t session);

// The disconnect of session `session`, answered by the OBEX server.
void expect_disconnect(std::uint8_t session);

// `body` in a file "<tag>_<pid><extension>" read by /usr/bin/python3
// running `program` (the file is sys.argv[1]); its output without the line
// end, or "error: " and the output when it fails.
std::string vobject_oracle(const std::string& tag, const std::string& extension, const std::string& program,
                           const std::string& body);

}  // namespace vst
