// Stand-in media modules (the real MDI and STI media come later).
#include "LinkMediaModules.h"

#include <cstring>
#include <mutex>

#include "kmf_msg.h"
#include "zn.h"

namespace {

std::mutex g_lock;
std::vector<LinkMediaStandinEntry> g_log;

std::uint8_t Send(std::uint8_t media, std::uint8_t* m) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_log.push_back({media, zn_media(m), zn_resource(m), zn_msg_id(m)});
    }
    if (!link_media_standin_answer(m)) kmf_block_free(m);
    return ZN_OK;
}

std::uint8_t SendMdi(std::uint8_t* m) { return Send(ZN_MEDIA_MDI, m); }
std::uint8_t SendSti(std::uint8_t* m) { return Send(ZN_MEDIA_STI, m); }

}  // namespace

extern const zn_media_module zn_media_mdi = {ZN_MEDIA_MDI, 3, nullptr, SendMdi, nullptr, nullptr, nullptr, nullptr};
extern const zn_media_module zn_media_sti = {ZN_MEDIA_STI, 3, nullptr, SendSti, nullptr, nullptr, nullptr, nullptr};

std::vector<LinkMediaStandinEntry> link_media_standin_log() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_log;
}

void link_media_standin_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_log.clear();
}

bool link_media_standin_answer(std::uint8_t* m) {
    const std::uint8_t id = zn_msg_id(m);
    if (zn_media(m) != ZN_MEDIA_CONTROL_BYTE || zn_resource(m) != ZN_MEDIA_CONTROL || (id != 3 && id != 5)) return false;
    // Answer on the same block: addresses swapped, status 0.
    const zn_address receiver = zn_receiver(m);
    zn_receiver_set(m, zn_sender(m));
    zn_sender_set(m, receiver);
    zn_msg_id_set(m, static_cast<std::uint8_t>(id + 1));
    zn_body(m)[1] = 0;
    zn_length_set(m, 6);
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
    return true;
}
