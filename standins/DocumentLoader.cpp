#include "DocumentLoader.h"

#include <cstring>
#include <new>

#include "http_list.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"

struct RZ_HED_LoaderRecord {
    RZ_Uint16 transactionId;
    std::u16string url;
    RZ_Uint8 reason;
    RZ_Object_t* recipient;
    void* context;
};

namespace {

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

RZ_Status_t Construct(RZ_Object_t* object, va_list*) {
    auto* loader = reinterpret_cast<RZ_HED_Loader_t*>(object);
    loader->loads = new (std::nothrow) std::vector<RZ_HED_LoaderRecord>();
    loader->cancelled = new (std::nothrow) std::vector<RZ_Uint16>();
    loader->failStarts = RZ_STAT_SUCCESS;
    return loader->loads && loader->cancelled ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* loader = reinterpret_cast<RZ_HED_Loader_t*>(object);
    delete loader->loads;
    delete loader->cancelled;
    loader->loads = nullptr;
    loader->cancelled = nullptr;
}

const RZ_HED_ILoadRecipient_Class_t* RecipientClass(RZ_Object_t* recipient) {
    return RZ_ClassOf<RZ_HED_ILoadRecipient_Class_t>(recipient);
}

}  // namespace

const RZ_HED_ILoadRecipient_Class_t RZ_HED_ILoadRecipient_Class = {
    {{RZ_Class(&RZ_Object_Secondary_Class), RZ_Object_Core_QuerySecondary}, 0}, nullptr};

const RZ_Object_DynamicClass_t RZ_HED_Loader_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_HED_Loader_t),
    Construct,
    Destruct};

RZ_HED_Loader_t* RZ_HED_Loader_New() { return static_cast<RZ_HED_Loader_t*>(RZ_Object_New(&RZ_HED_Loader_Class)); }

RZ_Status_t RZ_HED_Loader_StartLoad(RZ_HED_Loader_t* loader, RZ_Text_Abstract_t* url, RZ_Uint8 reason,
                                    RZ_Object_t* recipient, void* context, RZ_Uint16* transactionId) {
    RZ_ASSERT(loader && url && recipient && transactionId);
    if (loader->failStarts != RZ_STAT_SUCCESS)
        return loader->failStarts == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* characters =
        RZ_Text_Abstract_GetUCS2Buffer(url, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!characters) return RZ_STAT_OUT_OF_MEMORY;
    RZ_HED_LoaderRecord record{++loader->lastTransactionId,
                               std::u16string(reinterpret_cast<const char16_t*>(characters), count), reason,
                               recipient, context};
    if (mustFree) RZ_Mem_Free(characters);
    loader->loads->push_back(record);
    *transactionId = record.transactionId;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_Loader_CancelRequest(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, void** context) {
    RZ_ASSERT(loader != nullptr);
    for (auto it = loader->loads->begin(); it != loader->loads->end(); ++it) {
        if (it->transactionId != transactionId) continue;
        if (context) *context = it->context;
        loader->loads->erase(it);
        loader->cancelled->push_back(transactionId);
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_BAD_INPUT_PARAM;
}

std::vector<RZ_HED_LoaderLoad> RZ_HED_Loader_Running(const RZ_HED_Loader_t* loader) {
    std::vector<RZ_HED_LoaderLoad> out;
    for (const RZ_HED_LoaderRecord& record : *loader->loads)
        out.push_back({record.transactionId, Utf8(record.url), record.reason});
    return out;
}

std::vector<RZ_Uint16> RZ_HED_Loader_Cancelled(const RZ_HED_Loader_t* loader) { return *loader->cancelled; }

RZ_Status_t RZ_HED_Loader_Answer(RZ_HED_Loader_t* loader, RZ_Uint16 transactionId, const RZ_HED_LoaderAnswer& answer) {
    auto it = loader->loads->begin();
    while (it != loader->loads->end() && it->transactionId != transactionId) ++it;
    if (it == loader->loads->end()) return RZ_STAT_NOT_FOUND;
    const RZ_HED_LoaderRecord record = *it;
    loader->loads->erase(it);

    std::u16string url = record.url;
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(url.data(), static_cast<RZ_Text_Length_t>(url.size()), 0);
    RZ_ASSERT(text != nullptr);
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, record.reason, 0);
    RZ_HED_UrlResponse_t* response = answer.noResponse ? nullptr : RZ_HED_UrlResponse_New(text);
    RZ_Object_Delete(text);
    RZ_ASSERT(request != nullptr && (answer.noResponse || response != nullptr));
    if (response) {
        RZ_HED_UrlResponse_SetStatusCode(response, answer.statusCode);
        RZ_HED_UrlResponse_SetLoadStatus(response, answer.loadStatus);
        RZ_HED_UrlResponse_SetContentType(response, answer.contentType);
        if (!answer.noBody) {
            RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(answer.body.size()));
            RZ_ASSERT(body != nullptr);
            if (!answer.body.empty()) std::memcpy(body->data, answer.body.data(), answer.body.size());
            body->length = static_cast<RZ_Uint32>(answer.body.size());
            RZ_HED_UrlResponse_SetBody(response, body);
        }
        HTTP_Headers* list = HTTP_List_New();
        RZ_ASSERT(list != nullptr);
        HTTP_Headers_AddField(list, "Content-Type", answer.contentTypeText.c_str(), nullptr);
        RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(list, 0, 0);
        RZ_ASSERT(header != nullptr);
        RZ_HED_UrlResponse_SetHeader(response, &header->super);
        RZ_HED_UrlResponse_SetCharset(response, RZ_HED_Header_GetCharset(&header->super));
    }
    const RZ_Status_t status = RecipientClass(record.recipient)
                                   ->processLoad(record.recipient, answer.loadStatus, transactionId, response,
                                                 request, record.context);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(response);
        RZ_Object_Delete(request);
    }
    return status;
}
