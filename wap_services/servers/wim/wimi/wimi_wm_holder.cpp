// The WIM interface's operation holders, the list of card operations, and
// the decoding of certificates read from the card.
#include "wim_pemba.h"
#include "wimi_ds.h"
#include "wimi_wm_disp.h"

namespace {

WimiReqNode* g_cardOps = nullptr;

void FreeBuffer(void*& field) {
    auto* b = static_cast<WimiSlBuffer*>(field);
    wimi_buffer_free(&b);
    field = nullptr;
}

void FreeBlock(void*& field) {
    wim_pemba_free(field);
    field = nullptr;
}

}  // namespace

WimiOpHolder* wimi_op_holder_new() {
    auto* h = static_cast<WimiOpHolder*>(wim_pemba_calloc(sizeof(WimiOpHolder)));
    if (h) h->active = 1;
    return h;
}

void wimi_op_holder_free(WimiOpHolder* h) {
    if (!h) return;
    void** f = h->fields;
    switch (h->kind) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            FreeBuffer(f[0]);
            FreeBuffer(f[1]);
            break;
        case 9: FreeBuffer(f[1]); break;
        case 5:
            FreeBlock(f[2]);
            FreeBlock(f[4]);
            FreeBuffer(f[0]);
            wim_pemba_free_sub_record(&f[1]);
            break;
        case 6:
        case 7: FreeBlock(f[4]); break;
        case 8:
            FreeBuffer(f[1]);
            wim_pemba_free_record(static_cast<WimiCertInfo*>(f[2]));
            f[2] = nullptr;
            break;
        case 10:
            wim_pemba_free_chain(&f[2]);
            wim_pemba_free_chain(&f[3]);
            break;
        case 22:
        case 24:
            if (auto** record = static_cast<void**>(f[0])) {
                for (int i = 0; i < 6; ++i) wim_pemba_free(record[i]);
                FreeBlock(f[0]);
            }
            break;
        default: break;
    }
    wim_pemba_free(h);
}

WimiReqNode** wimi_card_op_list() { return &g_cardOps; }

void wimi_op_finish(WimiReqNode** node) {
    if (!node || !*node) return;
    auto* h = static_cast<WimiOpHolder*>((*node)->data);
    if (h) {
        wimi_sl_ctx_free(h->context);
        h->context = nullptr;
        wimi_op_holder_free(h);
        (*node)->data = nullptr;
    }
    wimi_req_remove(&g_cardOps, *node);
    *node = nullptr;
}

// ---- Certificate answers ----

std::uint8_t wimi_cert_answer_decode(const WimiCertAnswer* answer, WimiCertInfo** record) {
    if (!record) return 11;
    *record = nullptr;
    if (!answer || !answer->source) return 11;
    const WimiCertInfo* source = answer->source;
    std::uint16_t status = 0;
    switch (source->format) {
        case WIMI_CERT_X509:
            if (!answer->value || answer->length == 0 ||
                wimi_ds_x509_cert_decode(answer->value, answer->length, record, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, &status) == 0) {
                wim_pemba_free_record(*record);
                *record = nullptr;
                return status == WIMI_DS_NO_MEMORY ? 12 : 16;
            }
            break;
        case WIMI_CERT_WTLS:
            if (!answer->value || answer->length == 0 ||
                wimi_ds_wtls_cert_decode(answer->value, answer->length, record, nullptr, nullptr, nullptr, &status) ==
                    0) {
                *record = nullptr;
                return status == WIMI_DS_NO_MEMORY ? 12 : 16;
            }
            break;
        case 4:
            *record = static_cast<WimiCertInfo*>(wim_pemba_calloc(sizeof(WimiCertInfo)));
            if (!*record) return 12;
            (*record)->issuerCharset = WIMI_CHARSET_DEFAULT;
            (*record)->subjectCharset = WIMI_CHARSET_DEFAULT;
            break;
        default: return 11;
    }
    WimiCertInfo* r = *record;
    r->format = source->format;
    if (source->format != 4) {
        r->certificateTag = source->certificateTag;
        r->keyBits = source->keyBits;
        r->keyKind = source->keyKind;
    }
    return 0;
}
