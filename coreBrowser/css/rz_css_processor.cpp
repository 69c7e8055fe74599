/*
 * Loads style sheets and their images for a document node, feeds each loaded sheet to the parser
 * and applies the resulting rules to an element's box. A load starts with an entry in the buffer
 * list or image list, runs through the document's loader and comes back in ProcessResponse, which
 * hands the data to the sheet or image side. Parsing calls back into the same object as event
 * listener, so an @import can start a further load in the middle of a parse. ApplyStyles later
 * merges the element's rules with the universal ones and reuses the parsed forms kept for each
 * rule.
 */
#include "rz_css_processor.h"

#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_css_declaration.h"
#include "rz_css_matcher.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// The cast holds because the listener is the first part of the processor: SheetLoaded passes
// &processor->super.super to the parser and gets that same pointer back here.
RZ_CSS_Processor_t* Of(RZ_CSS_EventListener_t* listener) { return reinterpret_cast<RZ_CSS_Processor_t*>(listener); }

// Finds the loader by way of the owner's root node. The result is null without an owner, and also
// when the root is not a document root; the class check has to come before the cast, which checks
// nothing itself.
RZ_HED_Loader_t* LoaderOf(RZ_CSS_Processor_t* processor) {
    if (!processor->owner) return nullptr;
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(&processor->owner->super);
    if (!RZ_Object_IsInstanceOf(root, &RZ_HED_DocumentRoot_Class)) return nullptr;
    return reinterpret_cast<RZ_HED_DocumentRoot_t*>(root)->loader;
}

// Tells the owner node that its content changed, passing its parent along. It runs after a sheet
// was parsed or an image was stored, and does nothing for a processor without an owner.
void ReportChange(RZ_CSS_Processor_t* processor) {
    RZ_HED_ContentHandler_t* owner = processor->owner;
    if (!owner) return;
    RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(owner)->nodeChanged(&owner->super, owner->super.parent);
}

// A NUL-terminated UCS-2 copy of a text's characters (freed by the caller).
RZ_Ucs2* Characters(RZ_Text_Abstract_t* text) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* characters =
        RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    // With mustFree set the buffer is already the caller's to free. Otherwise it still belongs to
    // the text and has to be duplicated, or freeing it would release the text's own characters.
    if (!characters || mustFree) return characters;
    return RZ_Str_Strdup(characters);
}

// Compares the characters with those of each URL remembered so far, so two spellings of one
// address count as different sheets.
bool Requested(RZ_CSS_Processor_t* processor, const RZ_Ucs2* url) {
    for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(processor->sheetUrls); ++i) {
        RZ_Ucs2* known = nullptr;
        RZ_ADT_Vector_GetElementAt(processor->sheetUrls, i, &known);
        if (RZ_Str_Strcmp(known, url) == 0) return true;
    }
    return false;
}

// Remembers a sheet's URL; whether it was asked for before.
bool RememberSheet(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url) {
    RZ_Ucs2* characters = Characters(url);
    if (!characters) return false;
    if (Requested(processor, characters)) {
        RZ_Mem_Free(characters);
        return true;
    }
    // The vector stores the pointer itself, so a successful insert passes the copy to the
    // processor and Destruct frees it. After a failed insert nobody else holds the copy, and it is
    // freed here.
    if (!RZ_ADT_DynamicVector_InsertAt(processor->sheetUrls, &characters, RZ_ADT_VECTOR_LAST))
        RZ_Mem_Free(characters);
    return false;
}

// The same test as RememberSheet but without recording the URL. Import needs the two apart: it
// records a URL after the buffer entry was made, so a failed append does not mark the sheet as
// asked for.
bool AskedBefore(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url) {
    RZ_Ucs2* characters = Characters(url);
    if (!characters) return false;
    const bool asked = Requested(processor, characters);
    RZ_Mem_Free(characters);
    return asked;
}

// Fits ProcessResponse to the loader's slot type: the context travels as a machine word and
// becomes a pointer again here.
RZ_Status_t ProcessLoadSlot(RZ_Object_t* recipient, RZ_Status_t status, RZ_Uint16 transactionId,
                            RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* request, RZ_Word context) {
    return RZ_CSS_Processor_ProcessResponse(recipient, status, transactionId, response, request,
                                            reinterpret_cast<void*>(context));
}

// The load interface is embedded in the processor at this offset. The loader receives a pointer to
// that inner part, and ProcessResponse goes back to the whole object with RZ_Object_GetPrimary.
const RZ_HED_ILoadRecipient_Class_t kLoadRecipient = {
    {{RZ_Class(&RZ_HED_ILoadRecipient_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_CSS_Processor_t, loadRecipient)},
    ProcessLoadSlot};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kLoadRecipient), nullptr};

// The rule list is constructed first, as the processor extends it. The image list stays null until
// LoadImage needs it. If either vector is missing the result is out of memory, and Destruct
// accepts a null for both.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_CSS_RuleList_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* processor = reinterpret_cast<RZ_CSS_Processor_t*>(object);
    processor->imageList = nullptr;
    processor->loadList = RZ_ADT_ResizableVector_New(sizeof(RZ_Uint16), 0, 1);
    processor->sheetUrls = RZ_ADT_ResizableVector_New(sizeof(RZ_Ucs2*), 0, 2);
    return processor->loadList && processor->sheetUrls ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

void Destruct(RZ_Object_t* object) {
    auto* processor = reinterpret_cast<RZ_CSS_Processor_t*>(object);
    RZ_Object_Delete(processor->imageList);
    processor->imageList = nullptr;
    if (processor->loadList) {
        // Pending loads are cancelled because the loader holds a pointer into this object and
        // would otherwise answer to freed memory. A successful cancel gives back the context
        // allocated in StartLoad, which is freed here since ProcessResponse will not see it.
        RZ_HED_Loader_t* loader = LoaderOf(processor);
        // Counting down from the size and reading i - 1 keeps the unsigned index from wrapping:
        // with two loads i is 2, then 1, reading slots 1 and 0, and an empty list is skipped.
        for (RZ_Uint16 i = RZ_ADT_Vector_GetSize(processor->loadList); i > 0; --i) {
            RZ_Uint16 id = 0;
            RZ_ADT_Vector_GetElementAt(processor->loadList, i - 1, &id);
            RZ_Word context = 0;
            if (loader && RZ_HED_Loader_CancelRequest(loader, id, &context) == RZ_STAT_SUCCESS)
                RZ_Mem_Free(reinterpret_cast<void*>(context));
        }
        RZ_Object_Delete(processor->loadList);
        processor->loadList = nullptr;
    }
    if (processor->sheetUrls) {
        for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(processor->sheetUrls); ++i) {
            RZ_Ucs2* url = nullptr;
            RZ_ADT_Vector_GetElementAt(processor->sheetUrls, i, &url);
            RZ_Mem_Free(url);
        }
        RZ_Object_Delete(processor->sheetUrls);
        processor->sheetUrls = nullptr;
    }
}

RZ_Status_t ParseBufferSlot(RZ_CSS_RuleList_t* ruleList, RZ_Uint8* buffer, RZ_Uint32 length, RZ_Uint32 encoding,
                            RZ_Uint8 doNotFree) {
    return RZ_CSS_RuleList_ParseBuffer(ruleList, buffer, length, encoding, doNotFree);
}

// Whether the universal rule is weaker than the element rule: specificity decides, and the
// priority of their sheets breaks a tie. Rules equal in both give false, so ApplyStyles then takes
// the universal rule first.
bool RanksBelow(RZ_CSS_Processor_t* processor, const RZ_CSS_Rule_t* universal, const RZ_CSS_Rule_t* element) {
    if (universal->specificity != element->specificity) return universal->specificity < element->specificity;
    return RZ_CSS_BufferList_GetPriority(processor->super.bufferList, universal->bufferIndex) <
           RZ_CSS_BufferList_GetPriority(processor->super.bufferList, element->bufferIndex);
}

}  // namespace

// The rule list's own destruct runs after the processor's.
const RZ_CSS_RuleList_Class_t RZ_CSS_Processor_Class = {
    {{{{RZ_Class(&RZ_CSS_RuleList_Class), RZ_Object_Core_QuerySecondary}, kInterfaces},
      sizeof(RZ_CSS_Processor_t),
      Construct,
      Destruct},
     RZ_CSS_EventListener_Nothing,
     RZ_CSS_EventListener_Nothing,
     RZ_CSS_RuleList_Selector,
     RZ_CSS_Processor_Import,
     RZ_CSS_EventListener_Nothing},
    ParseBufferSlot};

RZ_CSS_Processor_t* RZ_CSS_Processor_New() {
    return static_cast<RZ_CSS_Processor_t*>(RZ_Object_New(&RZ_CSS_Processor_Class));
}

// Starts one load and enters its transaction id in loadList. The caller keeps the URL. The context
// belongs to the pending load until ProcessResponse or Destruct frees it, or this method does when
// the start fails.
RZ_Status_t RZ_CSS_Processor_StartLoad(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url, RZ_Uint8 loadType) {
    RZ_HED_Loader_t* loader = LoaderOf(processor);
    if (!loader) return RZ_STAT_UNEXPECTED_ERROR;
    auto* context = static_cast<RZ_CSS_LoadContext_t*>(RZ_Mem_Malloc(sizeof(RZ_CSS_LoadContext_t)));
    if (!context) return RZ_STAT_OUT_OF_MEMORY;
    context->loadType = loadType;
    context->bufferIndex = 0;
    // A sheet load fills the last buffer entry, so the caller must append that entry directly
    // before this call. With three entries in the list the index is 2.
    if (loadType == RZ_CSS_LOAD_STYLE_SHEET)
        context->bufferIndex = static_cast<RZ_Uint16>(RZ_CSS_BufferList_GetSize(processor->super.bufferList) - 1);
    RZ_Object_t* recipient = RZ_Object_QuerySecondary(processor, &RZ_HED_ILoadRecipient_Class);
    // Room for the id is made before the load starts. Were the insert to fail afterwards, a load
    // would be running whose id is not in the list, and its response would be rejected.
    const RZ_Uint16 placeholder = 0;
    if (!RZ_ADT_DynamicVector_InsertAt(processor->loadList, &placeholder, RZ_ADT_VECTOR_LAST)) {
        RZ_Mem_Free(context);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    const RZ_Uint16 slot = static_cast<RZ_Uint16>(RZ_ADT_Vector_GetSize(processor->loadList) - 1);
    RZ_Uint16 id = 0;
    const RZ_Status_t status = RZ_HED_Loader_StartLoad(loader, url, 7, recipient, reinterpret_cast<RZ_Word>(context), &id);
    if (status == RZ_STAT_SUCCESS) {
        RZ_ADT_DynamicVector_ReplaceAt(processor->loadList, &id, slot);
        return RZ_STAT_SUCCESS;
    }
    RZ_ADT_DynamicVector_RemoveAt(processor->loadList, slot);
    RZ_Mem_Free(context);
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_UNEXPECTED_ERROR;
}

// Starts the load of a sheet named by the document. The charset text is consumed even when the
// processor is null, while the URL stays with the caller. A repeated URL is loaded again here, as
// the result of RememberSheet is not used; the record serves later imports.
RZ_Status_t RZ_CSS_Processor_LoadStyleSheet(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url,
                                            RZ_Text_Abstract_t* charset) {
    RZ_Uint32 encoding = 0;
    if (charset) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        RZ_Ucs2* name = RZ_Text_Abstract_GetUCS2Buffer(charset, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED,
                                                       &count, &mustFree);
        if (name) {
            RZ_CSS_Token_t token{};
            // The name is in two-byte characters, so the token's byte length is twice the count: a
            // name of five characters gives 10 bytes.
            RZ_CSS_Token_Init(&token, reinterpret_cast<RZ_Uint8*>(name), count * 2u, count);
            encoding = RZ_CSS_Reader_GetEncodingFromName(&token, 1000);
            if (mustFree) RZ_Mem_Free(name);
        }
        RZ_Object_Delete(charset);
    }
    if (!processor) return RZ_STAT_SUCCESS;
    if (RZ_CSS_BufferList_Append(processor->super.bufferList, nullptr, 0, encoding, 0) != RZ_STAT_SUCCESS)
        return RZ_STAT_FAILURE;
    RememberSheet(processor, url);
    return RZ_CSS_Processor_StartLoad(processor, url, RZ_CSS_LOAD_STYLE_SHEET);
}

// Called by the parser during SheetLoaded, which is what makes currentBufferIndex the importing
// sheet. An address that cannot be resolved, or one asked for before, returns success and the
// import is passed over.
RZ_Status_t RZ_CSS_Processor_Import(RZ_CSS_EventListener_t* listener, const RZ_CSS_Token_t* urlToken) {
    if (!listener) return RZ_STAT_SUCCESS;
    RZ_CSS_Processor_t* processor = Of(listener);
    RZ_Ucs2* string = RZ_CSS_Token_GetString(urlToken, listener->encoding);
    if (!string) return RZ_STAT_FAILURE;
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(string, 0, RZ_TEXT_TAKE_OWNERSHIP);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Text_Abstract_t* resolved =
        processor->owner ? RZ_HED_ContentHandler_CallResolveUrl(processor->owner, text) : nullptr;
    // The unresolved text is deleted here just when there is no result. After a successful call
    // this method releases the resolved text and must not touch the first one again.
    if (!resolved) {
        RZ_Object_Delete(text);
        return RZ_STAT_SUCCESS;
    }
    // A sheet already loaded or loading is not imported again: a sheet that
    // imports itself, or two that import each other, would load for ever.
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_CSS_BufferList_t* buffers = processor->super.bufferList;
    const RZ_Uint8 importing = processor->super.currentBufferIndex;
    // The order matters: the new entry starts with the importing sheet's encoding as its fallback,
    // takes over its priority, and must still be the last entry when StartLoad computes its index.
    if (!AskedBefore(processor, resolved) &&
        RZ_CSS_BufferList_Append(buffers, nullptr, 0, RZ_CSS_BufferList_GetEncoding(buffers, importing), 0) ==
            RZ_STAT_SUCCESS &&
        RZ_CSS_BufferList_InheritPriority(buffers, importing) == RZ_STAT_SUCCESS) {
        RememberSheet(processor, resolved);
        status = RZ_CSS_Processor_StartLoad(processor, resolved, RZ_CSS_LOAD_STYLE_SHEET);
    }
    RZ_Object_Delete(resolved);
    return status;
}

// Takes the answer to a load. The context is freed on every path. On success the response and the
// request are deleted here too; on failure both are left to the caller.
RZ_Status_t RZ_CSS_Processor_ProcessResponse(RZ_Object_t* recipient, RZ_Status_t status, RZ_Uint16 transactionId,
                                             RZ_HED_UrlResponse_t* response, RZ_HED_UrlRequest_t* urlRequest,
                                             void* context) {
    auto* processor = reinterpret_cast<RZ_CSS_Processor_t*>(RZ_Object_GetPrimary(recipient));
    auto* load = static_cast<RZ_CSS_LoadContext_t*>(context);
    // The id leaves the list before the outcome is looked at, so that Destruct does not try to
    // cancel a load that has already ended, even one that failed.
    const bool known = RZ_ADT_DynamicVector_RemoveElement(processor->loadList, &transactionId) == RZ_STAT_SUCCESS;
    RZ_Buffer* body = response ? RZ_HED_UrlResponse_GetBody(response) : nullptr;
    if (!known || status != RZ_STAT_SUCCESS || !response || RZ_HED_UrlResponse_GetStatusCode(response) != 0x20 ||
        !body || !body->data || body->length == 0) {
        RZ_Mem_Free(load);
        return RZ_STAT_FAILURE;
    }
    // The data is detached from the body, since the sheet or image keeps it longer than the
    // response lives. Without clearing these fields, deleting the response below would release a
    // buffer still in use. From here each branch has to store or free the data.
    RZ_Uint8* data = body->data;
    const RZ_Uint32 length = body->length;
    body->data = nullptr;
    body->length = 0;
    body->capacity = 0;
    RZ_Status_t result = RZ_STAT_SUCCESS;
    if (load->loadType == RZ_CSS_LOAD_STYLE_SHEET) {
        // The charset parameter of the Content-Type; 253 (none) counts as 0.
        RZ_HED_Header_t* header = RZ_HED_UrlResponse_GetHeader(response);
        const RZ_Uint32 charset = header ? RZ_HED_Header_GetCharset(header) : 0;
        result = RZ_CSS_Processor_SheetLoaded(processor, data, length, charset, load->bufferIndex);
    } else if (load->loadType == RZ_CSS_LOAD_IMAGE) {
        const RZ_Ucs2* raw = RZ_HED_UrlResponse_GetRawUrl(response);
        RZ_Text_Abstract_t* url = raw ? RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(raw), 0, 0) : nullptr;
        if (!url) {
            result = RZ_STAT_OUT_OF_MEMORY;
            RZ_Mem_Free(data);
        } else {
            // The image is looked up by the response's raw URL. ImageLoaded leaves the data with
            // its caller on failure, hence the free after it; SheetLoaded frees the data itself,
            // so the branch above has none.
            result = RZ_CSS_Processor_ImageLoaded(processor, data, length, RZ_HED_UrlResponse_GetContentType(response),
                                                  url);
            if (result != RZ_STAT_SUCCESS) RZ_Mem_Free(data);
            RZ_Object_Delete(url);
        }
    } else {
        RZ_Mem_Free(data);
    }
    if (result == RZ_STAT_SUCCESS) {
        RZ_Object_Delete(response);
        RZ_Object_Delete(urlRequest);
    }
    RZ_Mem_Free(load);
    return result;
}

// Parses a received sheet into the rule list and owns the data from the start: it is either handed
// to the buffer entry or freed here. The returned status is that of setting up the parser; the
// result of the parse itself is not used, so rules read before a parse broke off remain.
RZ_Status_t RZ_CSS_Processor_SheetLoaded(RZ_CSS_Processor_t* processor, RZ_Uint8* data, RZ_Uint32 length,
                                         RZ_Uint32 charset, RZ_Uint32 bufferIndex) {
    RZ_CSS_BufferList_t* buffers = processor->super.bufferList;
    if (!RZ_CSS_BufferList_GetEntry(buffers, bufferIndex)) {
        RZ_Mem_Free(data);
        return RZ_STAT_FAILURE;
    }
    // The response's charset comes first, then the encoding stored with the entry, which came from
    // the charset given to LoadStyleSheet or from the importing sheet, and last the default 4. For
    // example 253 with a stored 106 gives 106, and 253 with a stored 0 gives 4.
    if (charset == 0 || charset == 253) charset = RZ_CSS_BufferList_GetEncoding(buffers, bufferIndex);
    if (charset == 0) charset = 4;
    // Byte-order marks are looked at just for 4, so another charset stands whatever the first
    // bytes are. EF BB BF turns 4 into 106, and FE FF into 1000 unless two zero bytes follow. The
    // length tests come first to keep the reads inside the data.
    if (charset == 4) {
        if (length > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
            charset = 106;
        else if (length > 3 && data[0] == 0xFE && data[1] == 0xFF && (data[2] != 0 || data[3] != 0))
            charset = 1000;
    }
    // Has to be set before the parse, because Import reads it to find the importing sheet. It is
    // reset below once no sheet is being parsed.
    processor->super.currentBufferIndex = static_cast<RZ_Uint8>(bufferIndex);
    RZ_CSS_TextParser_t parser{};
    RZ_Status_t status = RZ_CSS_TextParser_Initialize(&parser, data, length, charset);
    if (status == RZ_STAT_SUCCESS) {
        // GetEncoding reads past the mark and the "@charset" rule, so it must run before the
        // parse. The buffer is stored before the parse as well, since rules point into it and an
        // import asks the entry for its final encoding.
        const RZ_Uint32 encoding = RZ_CSS_TextParser_GetEncoding(&parser);
        RZ_CSS_BufferList_SetBuffer(buffers, data, length, encoding, bufferIndex);
        RZ_CSS_TextParser_Parse(&parser, &processor->super.super);
        RZ_Object_Terminate(&parser);
    } else {
        RZ_Mem_Free(data);
    }
    processor->super.currentBufferIndex = RZ_CSS_NO_BUFFER;
    if (status == RZ_STAT_SUCCESS) ReportChange(processor);
    return status;
}

// Stores the data under an address that LoadImage entered before; without an image list there is
// nothing to fill. On failure the data remains the caller's.
RZ_Status_t RZ_CSS_Processor_ImageLoaded(RZ_CSS_Processor_t* processor, RZ_Uint8* data, RZ_Uint32 length,
                                         RZ_Uint16 contentType, RZ_Text_Abstract_t* url) {
    if (!processor->imageList) return RZ_STAT_FAILURE;
    const RZ_Status_t status = RZ_CSS_ImageList_SetImage(processor->imageList, url, data, length, contentType,
                                                         processor->owner ? &processor->owner->super : nullptr);
    if (status == RZ_STAT_SUCCESS) ReportChange(processor);
    return status;
}

// Returns the image when it is there, otherwise null. The first request for an address enters it
// in the list and starts the load; ReportChange announces the arrival, after which a new call can
// find the image. The URL passed in is consumed.
RZ_Image_AbstractImage_t* RZ_CSS_Processor_LoadImage(RZ_CSS_Processor_t* processor, RZ_Text_Abstract_t* url) {
    RZ_Text_Abstract_t* resolved =
        processor->owner ? RZ_HED_ContentHandler_CallResolveUrl(processor->owner, url) : nullptr;
    if (!resolved) {
        RZ_Object_Delete(url);
        return nullptr;
    }
    // An entry may exist while its image is still loading. It still ends the search here, so that
    // several uses of one image lead to a single load.
    if (processor->imageList && RZ_CSS_ImageList_FindEntry(processor->imageList, resolved, nullptr) == RZ_STAT_SUCCESS) {
        RZ_Image_AbstractImage_t* image = nullptr;
        RZ_CSS_ImageList_GetImage(processor->imageList, resolved, &image);
        RZ_Object_Delete(resolved);
        return image;
    }
    if (!processor->imageList) processor->imageList = RZ_CSS_ImageList_New();
    // The list keeps the URL beyond the caller's characters.
    if (processor->imageList && !(resolved->flags & RZ_TEXT_OWNS_STORAGE)) {
        RZ_Text_Abstract_t* copy = RZ_Text_Abstract_Copy(resolved, true);
        RZ_Object_Delete(resolved);
        resolved = copy;
    }
    if (!processor->imageList || !resolved) {
        RZ_Object_Delete(resolved);
        return nullptr;
    }
    // The address is entered before the load starts, so the entry is there when the response comes
    // in. On this path the URL is not deleted, as the list now holds it.
    if (RZ_CSS_ImageList_AddUrl(processor->imageList, resolved) == RZ_STAT_SUCCESS)
        RZ_CSS_Processor_StartLoad(processor, resolved, RZ_CSS_LOAD_IMAGE);
    return nullptr;
}

namespace {

// What the rules tried on one element share: the attribute values read, a
// parser over the last sheet used and the list of what one block sets.
class StyleScope {
public:
    explicit StyleScope(RZ_CSS_Processor_t* processor) : processor_(processor) {
        RZ_CSS_AttributeCache_Init(&cache_);
    }
    ~StyleScope() {
        RZ_CSS_AttributeCache_Clear(&cache_);
        if (parserBuffer_ >= 0) RZ_Object_Terminate(&parser_);
        if (applied_) RZ_Object_Delete(applied_);
    }
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;

    RZ_CSS_AttributeCache_t* cache() { return &cache_; }
    // A parser over the buffer, null when there is none.
    RZ_CSS_TextParser_t* Parser(RZ_Uint8 bufferIndex) {
        // The parser is reused as long as rules come from the same sheet. Its position is wherever
        // the last user left it, so code reading from it must set the position first.
        if (parserBuffer_ == bufferIndex) return &parser_;
        if (parserBuffer_ >= 0) RZ_Object_Terminate(&parser_);
        parser_ = RZ_CSS_TextParser_t{};
        parserBuffer_ = RZ_CSS_BufferList_InitParser(processor_->super.bufferList, &parser_, bufferIndex) ==
                                RZ_STAT_SUCCESS
                            ? bufferIndex
                            : -1;
        return parserBuffer_ >= 0 ? &parser_ : nullptr;
    }
    // An empty list, null when it cannot be made.
    RZ_LMgr_PropertyList_t* Applied() {
        if (!applied_) applied_ = RZ_LMgr_SimplePropertyList_New(2, 2);
        return applied_ ? &applied_->super : nullptr;
    }

private:
    RZ_CSS_Processor_t* processor_;
    RZ_CSS_AttributeCache_t cache_;
    RZ_CSS_TextParser_t parser_{};
    // The index of the buffer parser_ reads, or -1 while it is not initialized. It is an int so
    // that -1 differs from every 8-bit buffer index; the destructor and Parser terminate the
    // parser just when it is 0 or more.
    int parserBuffer_ = -1;
    RZ_LMgr_SimplePropertyList_t* applied_ = nullptr;
};

// One rule on one element: matched from its selector's parsed form and its
// block applied from its parsed declarations, each read once (at the rule's
// first match and first match that holds).
RZ_Status_t ApplyRuleIn(StyleScope& scope, RZ_CSS_Processor_t* processor, RZ_DOM_Node_t* element,
                        const RZ_CSS_Rule_t* rule, void* event, RZ_LMgr_Box_t* box, RZ_HED_DomHelper_t* domHelper) {
    const RZ_WBXML_Dictionary_t* dictionary = processor->super.dictionary;
    RZ_CSS_ReadForms_t* forms = RZ_CSS_RuleList_GetReadForms(&processor->super, rule);
    RZ_CSS_TextParser_t* parser = nullptr;
    // The parser is fetched here just to build the selector's form. A rule whose form exists and
    // does not match therefore costs no change of parser.
    if (forms && !forms->selector) {
        parser = scope.Parser(rule->bufferIndex);
        if (!parser) return RZ_STAT_FAILURE;
        forms->selector = RZ_CSS_ParsedSelector_New(dictionary, parser, rule->selectorText);
    }
    bool matched = false;
    bool blockFound = false;
    RZ_Uint32 block = 0;
    // The form is tied to the dictionary it was parsed with. If the rule list has another one now,
    // the stored form is kept but passed over, and the rule is matched from its text instead.
    if (forms && forms->selector && RZ_CSS_ParsedSelector_GetDictionary(forms->selector) == dictionary) {
        matched = RZ_CSS_ParsedSelector_Match(forms->selector, element, event, processor->owner, domHelper,
                                              scope.cache());
        blockFound = matched && RZ_CSS_ParsedSelector_GetBlockPosition(forms->selector, &block);
    } else {
        // Out of memory for the parsed form, or another dictionary since.
        parser = scope.Parser(rule->bufferIndex);
        if (!parser) return RZ_STAT_FAILURE;
        matched = RZ_CSS_PatternMatcher_Match(&RZ_CSS_PatternMatcher, element, dictionary, parser, rule->selectorText,
                                              event, processor->owner, domHelper);
        // The matcher has moved the reader, so it goes back to the selector before looking for the
        // brace. The offset is the distance from the buffer's start: a selector text at buffer +
        // 120 gives position 120.
        blockFound = matched &&
                     RZ_CSS_Reader_SetPosition(&parser->reader, static_cast<RZ_Uint32>(rule->selectorText -
                                                                                      parser->reader.buffer)) ==
                         RZ_STAT_SUCCESS &&
                     RZ_CSS_Reader_SkipToToken(&parser->reader, RZ_CSS_TOKEN_LBRACE, nullptr) == RZ_STAT_SUCCESS;
        block = parser->reader.position;
    }
    if (!blockFound) return RZ_STAT_SUCCESS;
    parser = scope.Parser(rule->bufferIndex);
    if (!parser) return RZ_STAT_FAILURE;
    if (forms && !forms->declarations) {
        // The parser is shared between rules and may stand anywhere in the sheet, so it is placed
        // at this rule's block before the declarations are read.
        RZ_CSS_Reader_SetPosition(&parser->reader, block);
        forms->declarations = RZ_CSS_ParsedDeclarations_New(parser);
    }
    if (forms && forms->declarations)
        return RZ_CSS_DeclarationListHandle_ApplyParsed(&RZ_CSS_DeclarationListHandle, box, forms->declarations,
                                                        parser, processor, scope.Applied());
    // Reached without a parsed form of the block. The position is set again because a failed
    // attempt to build that form may have moved the reader.
    RZ_CSS_Reader_SetPosition(&parser->reader, block);
    return RZ_CSS_DeclarationListHandle_Apply(&RZ_CSS_DeclarationListHandle, box, parser, processor);
}

}  // namespace

// Applies a single rule with a scope of its own, so attribute values and the parser are not shared
// with other calls as they are in ApplyStyles.
RZ_Status_t RZ_CSS_Processor_ApplyRule(RZ_CSS_Processor_t* processor, RZ_DOM_Node_t* element,
                                       const RZ_CSS_Rule_t* rule, void* event, RZ_LMgr_Box_t* box,
                                       RZ_HED_DomHelper_t* domHelper) {
    StyleScope scope(processor);
    return ApplyRuleIn(scope, processor, element, rule, event, box, domHelper);
}

// Merges two rule lists into one sequence, strongest rule first, which relies on each list being
// in that order already. A rule that fails does not stop the rest, and the result is success in
// any case.
RZ_Status_t RZ_CSS_Processor_ApplyStyles(RZ_CSS_Processor_t* processor, RZ_DOM_Node_t* element, RZ_LMgr_Box_t* box,
                                         void* event, RZ_HED_DomHelper_t* domHelper) {
    if (!processor || !element || !box) return RZ_STAT_SUCCESS;
    const RZ_Uint16 token = RZ_DOM_ElementNode_getTagToken(element);
    // An element whose token equals the universal group gets no list of its own; otherwise the
    // same rules would be applied twice.
    RZ_ADT_ResizableVector_t* elementRules =
        token != RZ_CSS_UNIVERSAL_GROUP ? RZ_CSS_RuleList_GetElementRules(&processor->super, token) : nullptr;
    RZ_ADT_ResizableVector_t* universalRules = RZ_CSS_RuleList_GetElementRules(&processor->super,
                                                                               RZ_CSS_UNIVERSAL_GROUP);
    const RZ_Uint16 universalCount = universalRules ? RZ_ADT_Vector_GetSize(universalRules) : 0;
    RZ_Uint16 next = 0;
    const RZ_Uint16 elementCount = elementRules ? RZ_ADT_Vector_GetSize(elementRules) : 0;
    StyleScope scope(processor);
    for (RZ_Uint16 i = 0; i < elementCount; ++i) {
        const auto* rule = static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(elementRules, i));
        // Applies the universal rules that do not rank below the current element rule. With
        // universal specificities 10 and 1, element specificities 5 and 1 and equal priorities,
        // the order is universal 10, element 5, universal 1, element 1.
        while (next < universalCount) {
            const auto* universal = static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(universalRules, next));
            if (RanksBelow(processor, universal, rule)) break;
            ApplyRuleIn(scope, processor, element, universal, event, box, domHelper);
            ++next;
        }
        ApplyRuleIn(scope, processor, element, rule, event, box, domHelper);
    }
    // What is left ranks below the last element rule. For an element without rules of its own,
    // next is still 0 and the whole universal list is applied here.
    for (; next < universalCount; ++next)
        ApplyRuleIn(scope, processor, element,
                    static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(universalRules, next)), event, box,
                    domHelper);
    return RZ_STAT_SUCCESS;
}
