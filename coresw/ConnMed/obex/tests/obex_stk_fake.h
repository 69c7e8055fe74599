// A session's packet layer without a started OS: a real ObxSvrSTK inside an
// instance whose pipe end point and state machines are recorders. The pipe
// end point keeps every packet handed to it; the machines keep every event.
// The end point has no pipe (handle 0xFF), so its status indications are
// not sent anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "obex_stk.h"

namespace obex_stk_fake {

using Bytes = std::vector<std::uint8_t>;

struct Event {
    unsigned machine;  // index in ObxSvrKMF::machines, OBEX_SM_COUNT for another object
    std::uint16_t id;
    OocWord a1;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ObexInstance* inst() { return inst_; }
    ObxSvrSTK* stk() { return &inst_->stk; }
    ObxSvrKMF* kmf() { return &inst_->kmf; }
    ObexHeaderSet* set() { return inst_->kmf.headers; }

    void receive(const Bytes& data) { obex_stk_receive(stk(), data.data(), static_cast<std::uint32_t>(data.size())); }
    void set_folder(const std::u16string& path);
    // Makes machine `index` the active one.
    void activate(unsigned index) { inst_->kmf.active = &inst_->kmf.machines[index]; }

    std::vector<Bytes> sent;
    std::vector<Event> events;
    std::vector<Bytes> indications;  // payloads of the layer's own indications

private:
    ObexInstance* inst_;
};

// Packets.
Bytes packet(std::uint8_t code, const Bytes& rest = {});
Bytes connect_packet(std::uint8_t code, std::uint16_t max_packet, const Bytes& headers = {});
Bytes setpath_packet(std::uint8_t flags, const Bytes& headers = {});
Bytes text_header(std::uint8_t id, const std::u16string& text, bool terminator = true);
Bytes bytes_header(std::uint8_t id, const Bytes& value);
Bytes bytes_header(std::uint8_t id, const std::string& value);
Bytes u32_header(std::uint8_t id, std::uint32_t value);
Bytes cat(std::initializer_list<Bytes> parts);

std::u16string text_of(const ObexText* t);
std::string bytes_of(const ObexBytes* b);

}  // namespace obex_stk_fake
