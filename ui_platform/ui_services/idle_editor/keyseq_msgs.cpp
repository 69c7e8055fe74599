#include "keyseq_msgs.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"

namespace {

std::uint8_t* Build(std::uint32_t size, std::uint8_t transaction, std::uint8_t id, std::uint16_t sequence) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[0] = transaction;
    m[1] = id;
    std::memcpy(m + 2, &sequence, sizeof sequence);
    return m;
}

void Answer(void* sender, void* proxy, std::uint8_t* m) {
    if (!m) return;
    if (!proxy) {
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendWithResource(proxy, sender, EDITOR_KEYSEQ_RESOURCE, m);
}

int Indicate(void* sender, zn_address address, std::uint8_t* m) {
    if (!m) return 0;
    return CM_ComMgr_SendToAddress(address, sender, EDITOR_KEYSEQ_RESOURCE, m);
}

}  // namespace

void EDITOR_KEYSEQ_SUBSCRIBE_OK_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence) {
    Answer(sender, proxy, Build(4, transaction, EDITOR_KEYSEQ_SUBSCRIBE_OK_RESP_ID, sequence));
}

void EDITOR_KEYSEQ_UNSUBSCRIBE_OK_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence) {
    Answer(sender, proxy, Build(4, transaction, EDITOR_KEYSEQ_UNSUBSCRIBE_OK_RESP_ID, sequence));
}

void EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence,
                                       std::uint8_t status) {
    std::uint8_t* m = Build(6, transaction, EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP_ID, sequence);
    if (m) m[4] = status;
    Answer(sender, proxy, m);
}

void EDITOR_KEYSEQ_UNSUBSCRIBE_FAIL_RESP(void* sender, void* proxy, std::uint8_t transaction, std::uint16_t sequence,
                                         std::uint8_t status) {
    std::uint8_t* m = Build(6, transaction, EDITOR_KEYSEQ_UNSUBSCRIBE_FAIL_RESP_ID, sequence);
    if (m) m[4] = status;
    Answer(sender, proxy, m);
}

int EDITOR_KEYSEQ_MATCH_IND(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t sequence) {
    return Indicate(sender, address, Build(4, transaction, EDITOR_KEYSEQ_MATCH_IND_ID, sequence));
}

int EDITOR_KEYSEQ_PARTIAL_IND(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t sequence) {
    return Indicate(sender, address, Build(4, transaction, EDITOR_KEYSEQ_PARTIAL_IND_ID, sequence));
}
