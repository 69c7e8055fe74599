#include "versit_store_common.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvvxx_help.h"
#include "versit_template.h"

namespace {

// Message keys of the OBEX server's client side.
constexpr std::uint16_t kConnectAccepted = 0x3602;
constexpr std::uint16_t kConnectResult = 0x3603;
constexpr std::uint16_t kDisconnectSent = 0x3608;
constexpr std::uint16_t kDisconnectDone = 0x3609;
constexpr std::uint16_t kPutHeadersResult = 0x360E;
constexpr std::uint16_t kPutDataResult = 0x3610;
constexpr std::uint16_t kAbortAccepted = 0x3621;
constexpr std::uint16_t kAbortDone = 0x3622;
constexpr std::uint16_t kSessionClosed = 0x3627;
constexpr std::uint8_t kObexOk = 100;  // connect and put headers results

const char kListingHead[] =
    "<?xml version=\"1.0\" ?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
    "<folder-listing>\n<parent-folder/>\n";
const char kListingInfo[] = "<file name=\"info.log\" user-perm=\"R\"/>\n";
const char kListingTail[] = "</folder-listing>\n";

// The XML text of an 8-bit text: the five characters of markup replaced
// by their entities.
void AppendXml(VersitBuffer* b, const char* text) {
    for (const char* c = text; c && *c; ++c) {
        switch (*c) {
        case '&': versit_buf_append_str(b, "&amp;", 0); break;
        case '<': versit_buf_append_str(b, "&lt;", 0); break;
        case '>': versit_buf_append_str(b, "&gt;", 0); break;
        case '"': versit_buf_append_str(b, "&quot;", 0); break;
        case '\'': versit_buf_append_str(b, "&apos;", 0); break;
        default: versit_buf_append_char(b, *c); break;
        }
    }
}

std::uint16_t Key(OocWord key) { return static_cast<std::uint16_t>(key); }

// An accepted connect: true with the session in *session.
bool ConnectOk(OocWord payload, std::uint8_t* session) {
    std::uint8_t b = 0;
    return versit_store_byte_at(payload, 3, &b) && b == kObexOk && versit_store_byte_at(payload, 2, session);
}

}  // namespace

bool versit_store_byte_at(OocWord payload, std::uint32_t index, std::uint8_t* out) {
    const std::uint8_t* p = ooc_as<const std::uint8_t>(payload);
    if (!p || kmf_payload_available(p) <= index) return false;
    *out = p[index];
    return true;
}

int versit_store_template_slot(int slot, const char* name, std::uint8_t nested_end, std::uint8_t top_level_only,
                               void (*build)(int), const char* store) {
    const VersitTemplate* t = slot > 0 ? versit_template_get(slot) : nullptr;
    if (!t || std::strcmp(t->name, name) != 0) {
        slot = versit_template_new(name, nested_end, top_level_only);
        if (slot > 0)
            build(slot);
        else
            SimTraceWritef("%s: no template slot for %s", store, name);
    }
    return slot > 0 ? slot : -1;
}

void versit_store_requester_take(void** requester, OocWord sender) {
    if (*requester) ooc_send0(*requester, CL_RELEASE);
    *requester = sender ? ooc_as<void>(ooc_send0(ooc_as<void>(sender), CL_DUPLICATE)) : nullptr;
}

void versit_store_requester_release(void** requester) {
    if (!*requester) return;
    ooc_send0(*requester, CL_RELEASE);
    *requester = nullptr;
}

VersitPushTake versit_store_push_take(OocWord payload, bool (*acceptable)(const char*), VersitBuffer* buffer,
                                      std::uint16_t capacity) {
    const std::uint8_t* p = ooc_as<const std::uint8_t>(payload);
    ObexStdRec* rec = obex_std_new();
    VersitPushTake result = VersitPushTake::Refused;
    if (rec && p && obex_std_unpack(p, kmf_payload_available(p), rec)) {
        char* name = srvvxx_obex_name_text(srvvxx_obex_item_find(rec, SRVVXX_HI_NAME));
        const ObexHeaderItem* body = srvvxx_obex_body_find(rec);
        if (name && acceptable(name) && body && body->value && body->value_length > 0) {
            versit_buf_free(buffer);
            if (versit_buf_init(buffer, capacity) == 0 &&
                versit_buf_append(buffer, body->value, body->value_length) == 0)
                result = VersitPushTake::Taken;
        }
        if (name) os_block_dealloc(name);
    } else {
        result = VersitPushTake::Malformed;
    }
    obex_std_free(&rec);
    return result;
}

char* versit_store_name_of(ObexStdRec* rec, bool (*acceptable)(const char*)) {
    char* name = srvvxx_obex_name_text(srvvxx_obex_item_find(rec, SRVVXX_HI_NAME));
    if (name && acceptable && !acceptable(name)) {
        os_block_dealloc(name);
        return nullptr;
    }
    return name;
}

void versit_store_listing_head(VersitBuffer* b) {
    versit_buf_append_str(b, kListingHead, 0);
    versit_buf_append_str(b, kListingInfo, 0);
}

void versit_store_listing_line(VersitBuffer* b, std::uint32_t index, const char* ext, std::uint32_t size,
                               const char* type, const char* label) {
    char head[96];
    std::snprintf(head, sizeof head, "<file name=\"%u%s\" size=\"%u\" type=\"%s\" user-perm=\"RW\">",
                  static_cast<unsigned>(index), ext, static_cast<unsigned>(size), type);
    versit_buf_append_str(b, head, 0);
    AppendXml(b, label);
    versit_buf_append_str(b, "</file>\n", 0);
}

void versit_store_listing_tail(VersitBuffer* b) { versit_buf_append_str(b, kListingTail, 0); }

bool versit_ir_put_step(const VersitIrClient& c, void* self, OocWord sender, OocWord payload, OocWord key_word) {
    const std::uint16_t key = Key(key_word);
    const bool cancel = key == c.cancel_key;
    std::uint8_t b = 0;
    const std::uint8_t step = *c.step;
    if (step == c.step_connect) {
        if (key == kConnectAccepted) {
            if (ConnectOk(payload, c.session)) *c.step = c.step_connect_result;
            else c.send_failed();
        } else if (key == kSessionClosed) {
            c.send_failed();
        } else if (cancel) {
            c.ir_cancel(self, sender, payload, key_word, c.step_connect);
        }
    } else if (step == c.step_connect_result) {
        if (key == kConnectResult) {
            if (versit_store_byte_at(payload, 8, &b) && b == kObexOk) {
                srvvxx_obex_put_headers_req(c.type, *c.session, c.put_length);
                *c.step = c.step_put_headers;
            } else {
                c.send_failed();
            }
        } else if (key == kSessionClosed) {
            c.send_failed();
        } else if (cancel) {
            c.ir_cancel(self, sender, payload, key_word, c.step_cancel);
        }
    } else if (step == c.step_put_headers || step == c.step_put_data) {
        const bool headers = step == c.step_put_headers;
        if (key == (headers ? kPutHeadersResult : kPutDataResult)) {
            if (headers) {
                if (versit_store_byte_at(payload, 3, &b) && b == kObexOk && c.generate()) {
                    srvvxx_obex_put_data_req(c.type, *c.session, c.buffer, 1);
                    versit_buf_free(c.buffer);
                    *c.step = c.step_put_data;
                    return true;
                }
                c.put_answered(false);
            } else {
                c.put_answered(versit_store_byte_at(payload, 3, &b) && b == SRVVXX_PUT_OK);
            }
            c.client_end(self);
        } else if (key == kSessionClosed) {
            c.send_failed();
        } else if (cancel) {
            c.cancel_answered(payload);
            c.client_end(self);
        }
    } else {
        return false;
    }
    return true;
}

bool versit_ir_disconnect_step(const VersitIrClient& c, OocWord key_word) {
    const std::uint16_t key = Key(key_word);
    const std::uint8_t step = *c.step;
    if (step == c.step_disconnect) {
        srvvxx_obex_disconnect(c.type, *c.session);
        *c.step = c.step_disconnect_sent;
    } else if (step == c.step_disconnect_sent) {
        if (key == kDisconnectSent) *c.step = c.step_disconnect_done;
        else if (key == kSessionClosed) c.finish();
    } else if (step == c.step_disconnect_done) {
        if (key == kDisconnectDone || key == kSessionClosed) c.finish();
    } else {
        return false;
    }
    return true;
}

bool versit_ir_cancel_step(const VersitIrClient& c, OocWord payload, OocWord key_word) {
    const std::uint16_t key = Key(key_word);
    const std::uint8_t step = *c.step;
    if (step == c.step_cancel) {
        c.drop_for_abort();
        srvvxx_obex_abort_req(c.type, *c.session);
        *c.step = c.step_abort_accepted;
    } else if (step == c.step_connect) {
        if (key == kConnectAccepted) {
            c.drop_for_abort();
            if (ConnectOk(payload, c.session)) {
                srvvxx_obex_abort_req(c.type, *c.session);
                *c.step = c.step_abort_accepted;
            } else {
                // The connect failed: no session to abort.
                c.finish();
            }
        } else if (key == kSessionClosed) {
            c.finish();
        }
    } else if (step == c.step_abort_accepted) {
        if (key == kAbortAccepted) {
            if (c.abort_accepted) c.abort_accepted();
            *c.step = c.step_abort_done;
        } else if (key == kSessionClosed) {
            c.finish();
        }
    } else if (step == c.step_abort_done) {
        if (key == kAbortDone || key == kSessionClosed) c.finish();
    } else {
        return false;
    }
    return true;
}
