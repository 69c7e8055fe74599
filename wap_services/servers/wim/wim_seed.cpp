/*
 * Ties the saving and restoring of a random seed to the life of one static object.
 * CryptolibAppl_create resets that object and has ooc_new construct it, which registers it and
 * feeds a stored seed to the crypto library; the finalise event unregisters it and stores a newly
 * drawn seed. Both handlers hold the seed in a stack buffer and wipe it before they return.
 */
#include "wim_seed.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cryptolib.h"
#include "pmm.h"

namespace {

struct CryptolibApplObject {
    ConnLayer cl;
};
CryptolibApplObject g_instance;
bool g_mixed = false;

const std::uint16_t kNothing[] = {0xFFFF, 0};
const std::uint16_t* const kSubscriptions[] = {kNothing, nullptr};

// Wipes in a way the compiler keeps.
void Wipe(std::uint8_t* buffer, std::size_t size) {
    volatile std::uint8_t* p = buffer;
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<CryptolibApplObject*>(o);
    // The index still has its "not registered" value when registration failed in Construct, and
    // then there is nothing to undo.
    if (self->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    std::uint8_t seed[CRYPTOLIB_SEED_SIZE];
    cryptolib_rand_get(seed, CRYPTOLIB_SEED_SIZE);
    // The write's status is not used: without it the next start mixes
    // nothing in.
    (void)pmm_record_write(CRYPTOLIB_SEED_GROUP, CRYPTOLIB_SEED_RECORD, seed, CRYPTOLIB_SEED_SIZE);
    Wipe(seed, sizeof seed);
    (void)id;
    (void)a1;
    (void)a2;
    (void)a3;
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalise}, {0, nullptr}};

}  // namespace

const OocClass CryptolibAppl_Class = {&CryptolibAppl_Class, &ConnLayer_Class, kEvents, 2,
                                      sizeof(CryptolibApplObject), "CryptolibAppl"};

namespace {

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&CryptolibAppl_Class, o, id, a1, a2, a3);
    auto* self = static_cast<CryptolibApplObject*>(o);
    self->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // ooc_new's last two arguments arrive here as a2 and a3: the object number and 0.
    // Subscriptions are set only once registration has succeeded.
    if (CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3)) != 0)
        CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    std::uint8_t seed[CRYPTOLIB_SEED_SIZE];
    std::memset(seed, 0, sizeof seed);
    g_mixed = false;
    // A missing record (the first start) is no error: nothing is mixed in.
    std::uint32_t size = 0;
    // The size is checked before the read, so a short record is left alone: 20 stored bytes mix
    // nothing in, while 40 give their first 32.
    if (pmm_record_size_get(CRYPTOLIB_SEED_GROUP, CRYPTOLIB_SEED_RECORD, &size) == PMM_OK &&
        size >= CRYPTOLIB_SEED_SIZE &&
        pmm_record_read(CRYPTOLIB_SEED_GROUP, CRYPTOLIB_SEED_RECORD, 0, CRYPTOLIB_SEED_SIZE, seed) == PMM_OK) {
        cryptolib_rand_add_entropy(seed, CRYPTOLIB_SEED_SIZE);
        g_mixed = true;
    }
    Wipe(seed, sizeof seed);
    return 0;
}

}  // namespace

void CryptolibAppl_create(std::uint16_t object) {
    g_instance = CryptolibApplObject{};
    g_instance.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&CryptolibAppl_Class, &g_instance, object, 0);
}

void* CryptolibAppl_instance() { return &g_instance; }
bool CryptolibAppl_seed_mixed() { return g_mixed; }
