/*
 * Runs the signing of one text for a script, from the request to the answer, as a chain of
 * callbacks over the single state block g. The request fetches a certificate list; then come the
 * text viewer, the certificate list, the PIN status, the PIN query and the wait panel, during
 * which the signing request is out. The signing result closes that panel, and the closing picks
 * the note or answer that follows. Callbacks compare signStep, dialogState or the stored pointers
 * with what they expect, and ignore or release what comes at another time. A flow ends in CleanUp,
 * with or without an answer to the script.
 */
#include "wimui_cryptomgr.h"

#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "opt_app.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "rz_types.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"
#include "wap_sec_if.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wimui_common.h"
#include "wimui_scrcrpt_if.h"
#include "wimui_unblk.h"

namespace {

// Texts.
constexpr std::uint16_t kTextViewerTitle = 1227;
constexpr std::uint16_t kTextView = 2759;
constexpr std::uint16_t kTextSign = 1250;
constexpr std::uint16_t kTextCancel = 2733;
constexpr std::uint16_t kTextListTitle = 1225;
constexpr std::uint16_t kTextSelect = 2776;
constexpr std::uint16_t kTextBack = 2731;
constexpr std::uint16_t kTextPinPrompt = 1244;
constexpr std::uint16_t kTextSigning = 1258;
constexpr std::uint16_t kTextSigned = 1202;
constexpr std::uint16_t kTextWrongPin = 1781;
constexpr std::uint16_t kTextBlocked = 1216;

// Answers to the script.
constexpr std::uint8_t kAnswerFailure = 0;
constexpr std::uint8_t kAnswerSigned = 1;
constexpr std::uint8_t kAnswerCancelled = 151;
constexpr std::uint8_t kAnswerNoCert = 152;

constexpr std::uint16_t kFilterValue = 65;
constexpr std::uint32_t kPinChars = 8;
constexpr std::uint32_t kLabelChars = 32;
constexpr std::uint16_t kViewerFlags = 0x1A;
constexpr std::uint32_t kListFlags = 0xC000;
constexpr std::uint32_t kListBack = 0xFA;

// Stays kIdle through the viewer and the first showing of the list, so kIdle alone does not mean
// that no flow runs. kChosen covers the PIN status, the PIN query and the signing; a wrong PIN
// returns to it once its note has ended.
enum SignStep : std::uint32_t { kIdle = 0, kChosen = 1, kSigned = 2, kWrongPin = 3, kBlocked = 4 };
// Names the dialog whose result is awaited. The wait panel has no value here: it runs with
// kNoDialog while the step is kChosen.
enum DialogState : std::uint32_t { kNoDialog = 0, kViewer = 1, kList = 2, kPinQuery = 4, kNote = 5 };

// One row of the certificate list. The index is the node's position in the received list, and an
// entry with a null label ends the array.
struct CertEntry {
    RZ_Ucs2* label;
    std::uint16_t index;
};

// The flow's state: one signing at a time.
struct Flow {
    std::uint32_t signStep;
    std::uint32_t options;
    std::uint32_t keyIdType;
    RZ_Ucs2* stringToSign;
    RZ_Ucs2 pinLabel[kLabelChars + 1];
    WimData* signedContent;
    WimCertListResp* receivedCertList;  // the answer's first bytes, a block of their own
    std::uint8_t certCount;
    // Points into receivedCertList's nodes and owns nothing, so it must be cleared whenever that
    // list is released.
    WimListNode* selectedCertificate;
    // Made at the first blocked PIN and kept for further ones until CleanUp deletes it.
    void* unblk;
    CertEntry* newCertList;
    std::uint32_t dialogState;
    // 0xFF while the signing answer is awaited; otherwise the status that the panel's closing acts
    // on.
    std::uint8_t signStatus;
    RZ_Ucs2* queryStr;  // the PIN the query returned (the entry buffer)
    void* query;
    void* optionsList;
    void* textViewer;
    OptListDelegStart* listBlock;
    QueryParams* queryBlock;
    text_viewer_help_req* viewerRequest;
    RZ_Ucs2* prompt;
    RZ_Ucs2* pinEntry;  // 8 characters and a NUL
};
// Static, so it starts zeroed: kIdle, kNoDialog and null pointers.
Flow g;

std::uint32_t Length(const RZ_Ucs2* s) { return s ? ucs2_strlen(s) : 0; }

// Takes the buffer's capacity, not the length of the text in it, so the whole block is wiped: 8
// characters make (8 + 1) * 2 = 18 bytes, however few were typed.
void WipeUcs2(RZ_Ucs2** holder, std::uint32_t chars) {
    if (!*holder) return;
    wim_pemba_wipe_free(*holder, (chars + 1) * sizeof(RZ_Ucs2));
    *holder = nullptr;
}

// A null text gives an empty string rather than null, so a null result means only that memory ran
// out. The zeroed block supplies the closing NUL.
RZ_Ucs2* CopyUcs2(const RZ_Ucs2* s) {
    const std::uint32_t n = Length(s);
    auto* copy = static_cast<RZ_Ucs2*>(wim_pemba_calloc((n + 1) * sizeof(RZ_Ucs2)));
    if (copy && n) std::memcpy(copy, s, n * sizeof(RZ_Ucs2));
    return copy;
}

// A WimData of the text as UTF-8 with a NUL after the counted bytes.
WimData* Utf8Record(const RZ_Ucs2* text) {
    WimData* record = wim_data_new();
    if (!record) return nullptr;
    const std::uint32_t chars = Length(text);
    // Three bytes is the most one UCS-2 character takes. Two characters get 7 bytes; if they
    // encode to 3, the converter returns 4 and the record's length becomes 3.
    record->data = static_cast<std::uint8_t*>(wim_pemba_calloc(chars * 3 + 1));
    if (!record->data) {
        wim_data_free(record);
        return nullptr;
    }
    record->length = static_cast<std::uint16_t>(wimui_ucs2_to_utf8(chars, text, record->data) - 1);
    return record;
}

// Relies on the zeroed spare entry that BuildList allocates; it also ends an array that was only
// partly filled.
void FreeCertEntries() {
    if (!g.newCertList) return;
    for (CertEntry* e = g.newCertList; e->label; ++e) wim_pemba_free(e->label);
    wim_pemba_free(g.newCertList);
    g.newCertList = nullptr;
}

void FreeReceivedList() {
    if (!g.receivedCertList) return;
    wim_pemba_free_node_list(g.receivedCertList->list);
    wim_pemba_free(g.receivedCertList);
    g.receivedCertList = nullptr;
    g.certCount = 0;
}

// Releases the block alone. The prompt and the PIN buffer it points to belong to g and have their
// own release.
void FreeQueryBlock() {
    if (!g.queryBlock) return;
    wim_pemba_wipe_free(g.queryBlock, sizeof(QueryParams));
    g.queryBlock = nullptr;
}

// The end of every flow, answered or not.
void CleanUp(WAPSecIf* self) {
    g.signStep = kIdle;
    wim_pemba_free_clear(&g.stringToSign);
    FreeCertEntries();
    FreeReceivedList();
    // Its node has just been released with the list.
    g.selectedCertificate = nullptr;
    wim_data_free(g.signedContent);
    g.signedContent = nullptr;
    if (g.unblk) ooc_send0(g.unblk, OOC_DELETE);
    g.unblk = nullptr;
    WipeUcs2(&g.queryStr, kPinChars);
    WipeUcs2(&g.pinEntry, kPinChars);
    FreeQueryBlock();
    wim_pemba_free_clear(&g.listBlock);
    wim_pemba_free_clear(&g.viewerRequest);
    if (self) self->endedByUser = 0;
}

// The answer goes out before the clean-up because its data pointer refers to signedContent, which
// CleanUp releases. The data is therefore valid only during the call.
void AnswerAndCleanUp(WAPSecIf* self, std::uint8_t code) {
    if (code == kAnswerSigned && g.signedContent) {
        wimui_scrcrpt_sign_text_resp(code, g.signedContent->data, g.signedContent->length);
    } else {
        wimui_scrcrpt_sign_text_resp(code, nullptr, 0);
    }
    CleanUp(self);
}

// ---- Screens ----

void ShowText(WAPSecIf* self) {
    g.dialogState = kViewer;
    wimui_indicator_on(self, 1);
    wim_pemba_free_clear(&g.viewerRequest);
    g.viewerRequest = static_cast<text_viewer_help_req*>(wim_pemba_calloc(sizeof(text_viewer_help_req)));
    void* viewer = g.viewerRequest ? text_viewer_delegApplication_create(0, self) : nullptr;
    if (!viewer) {
        SimTraceWrite("WAPSecIf: no text viewer\n");
        wimui_indicator_off(self);
        g.dialogState = kNoDialog;
        return AnswerAndCleanUp(self, kAnswerFailure);
    }
    text_viewer_help_req& r = *g.viewerRequest;
    r.prompt = TEXT_ID(kTextViewerTitle);
    r.soft_key_a = TEXT_ID(kTextView);
    r.soft_key_b = TEXT_ID(kTextSign);
    r.soft_key_c = TEXT_ID(kTextCancel);
    r.text = g.stringToSign;
    r.flags = kViewerFlags;
    g.textViewer = viewer;
    ooc_send1(viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(g.viewerRequest));
}

// Also the way back from the PIN query, reusing the entries BuildList made. The item texts are
// borrowed from newCertList, which must stay in place while the list is up.
void ShowList(WAPSecIf* self) {
    wim_pemba_free_clear(&g.listBlock);
    g.listBlock = static_cast<OptListDelegStart*>(wim_pemba_calloc(sizeof(OptListDelegStart)));
    void* list = g.listBlock && g.newCertList ? opt_delegApplication_create(0, self) : nullptr;
    if (!list) {
        SimTraceWrite("WAPSecIf: no certificate list\n");
        return AnswerAndCleanUp(self, kAnswerFailure);
    }
    OptListDelegStart& b = *g.listBlock;
    std::uint8_t n = 0;
    // Certificates beyond the list's item limit are left out.
    for (CertEntry* e = g.newCertList; e->label && n < OPT_DELEG_ITEMS_MAX_COUNT; ++e) b.items[n++] = e->label;
    b.title = TEXT_ID(kTextListTitle);
    b.texts[0] = TEXT_ID(kTextSelect);
    b.texts[1] = TEXT_ID(kTextBack);
    b.flags = kListFlags;
    b.selected = 0;
    b.count = n;
    g.dialogState = kList;
    wimui_indicator_on(self, 1);
    g.optionsList = list;
    ooc_send1(list, OPT_DELEG_START, ooc_ptr(g.listBlock));
}

// Turns the received nodes into list rows. The array has one zeroed entry more than certCount,
// which ends it.
void BuildList(WAPSecIf* self) {
    FreeCertEntries();
    const std::uint32_t count = g.certCount;
    g.newCertList = static_cast<CertEntry*>(wim_pemba_calloc((count + 1) * sizeof(CertEntry)));
    if (!g.newCertList) return AnswerAndCleanUp(self, kAnswerFailure);
    std::uint16_t i = 0;
    // Bounded by both the nodes and the announced count, which need not agree: a count of 3 with
    // two nodes fills entries 0 and 1 and leaves entry 2 as the end.
    for (WimListNode* node = g.receivedCertList->list; node && i < count; node = node->next, ++i) {
        // UTF-8 never decodes to more characters than it has bytes, so the label's byte length is
        // room enough.
        auto* label = static_cast<RZ_Ucs2*>(wim_pemba_calloc((node->labelLength + 1u) * sizeof(RZ_Ucs2)));
        // Rows already built are kept and shown; only a failure at the first leaves nothing to
        // show.
        if (!label) break;
        wimui_utf8_to_ucs2(node->labelLength, node->label, label);
        g.newCertList[i] = CertEntry{label, i};
    }
    if (i == 0) {
        SimTraceWrite("WAPSecIf: a certificate list without nodes\n");
        return AnswerAndCleanUp(self, kAnswerFailure);
    }
    ShowList(self);
}

// Starts each attempt with a fresh, zeroed entry buffer; digits from an unfinished attempt are
// wiped first. Used for the first PIN, after an empty one and after a wrong one.
void AskPin(WAPSecIf* self) {
    WipeUcs2(&g.pinEntry, kPinChars);
    g.pinEntry = static_cast<RZ_Ucs2*>(wim_pemba_calloc((kPinChars + 1) * sizeof(RZ_Ucs2)));
    wim_pemba_free_clear(&g.prompt);
    if (const RZ_Ucs2* formatted = text_format(TEXT_ID(kTextPinPrompt), static_cast<const RZ_Ucs2*>(g.pinLabel))) {
        // Copied so that g.prompt is a block of its own that can be freed later. If there is no
        // text, the query still opens with a null prompt.
        g.prompt = CopyUcs2(formatted);
    }
    FreeQueryBlock();
    g.queryBlock = static_cast<QueryParams*>(wim_pemba_calloc(sizeof(QueryParams)));
    void* query = g.queryBlock && g.pinEntry ? query_delegApplication_create(0, self) : nullptr;
    if (!query) {
        SimTraceWrite("WAPSecIf: no PIN query\n");
        return AnswerAndCleanUp(self, kAnswerFailure);
    }
    QueryParams& q = *g.queryBlock;
    q.prompt = g.prompt;
    q.second_label = TEXT_ID(kTextBack);
    q.buffer = g.pinEntry;
    // Must match the entry buffer, which holds this many characters and a NUL.
    q.max_length = kPinChars;
    q.number_flag = 0;
    q.editor_kind = QUERY_EDITOR_PASSWORD;  // the PIN is shown masked
    q.input_mode = QUERY_INPUT_NUMBER;
    q.extra_flag = 2;
    g.dialogState = kPinQuery;
    wimui_indicator_on(self, 1);
    g.query = query;
    ooc_send1(query, QUERY_DELEG_START, ooc_ptr(g.queryBlock));
}

void Note(WAPSecIf* self, bool error, std::uint16_t text) {
    g.dialogState = kNote;
    wimui_indicator_on(self, 1);
    wimui_note(self, error, text);
}

// The step stays kBlocked while the unblocking runs, and wimui_cryptomgr_unblocked accepts its end
// only in that step. Without the object or a chosen certificate the script is answered at once.
void StartUnblock(WAPSecIf* self) {
    if (!g.unblk) g.unblk = ooc_as<void>(ooc_send(const_cast<OocClass*>(&WimUnblk_Class), OOC_NEW, 0, 0, 0));
    if (!g.unblk || !g.selectedCertificate) return AnswerAndCleanUp(self, kAnswerNoCert);
    ooc_send(g.unblk, WIMUNBLK_START, ooc_ptr(self), ooc_ptr(g.selectedCertificate->reference), 2);
}

}  // namespace

// ---- Steps ----

void wimui_cryptomgr_request(WAPSecIf* self, WimSignTextReq* request) {
    if (!request) return;
    // All three are needed. Between the request and the certificate list only stringToSign shows a
    // running flow; while the viewer is up the step is still kIdle.
    if (g.signStep != kIdle || g.dialogState != kNoDialog || g.stringToSign) {
        // The engine asks again only after its answer: a request while a
        // flow runs is no engine's and is dropped.
        SimTraceWrite("WAPSecIf: a sign request while one runs dropped\n");
        wimui_free_sign_text_req(request);
        return;
    }
    g.options = static_cast<std::uint32_t>(request->options);
    g.keyIdType = static_cast<std::uint32_t>(request->keyIdType);
    const std::uint16_t keyIdLength = static_cast<std::uint8_t>(request->keyIdLength);
    std::uint8_t* keyId = request->keyId && keyIdLength > 0
                              ? static_cast<std::uint8_t*>(wim_pemba_memdup(request->keyId, keyIdLength))
                              : nullptr;
    g.stringToSign = CopyUcs2(request->text);
    wimui_free_sign_text_req(request);
    auto* m = reinterpret_cast<WimCertListReq*>(wim_msg_new(WIM_CERT_LIST_REQ, sizeof(WimCertListReq)));
    auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
    // Nothing has been attached to the message yet, so the message, filter and key id are released
    // one by one.
    if (!m || !filter || !g.stringToSign) {
        if (m) CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(m));
        wim_pemba_free(filter);
        wim_pemba_free(keyId);
        return AnswerAndCleanUp(self, kAnswerFailure);
    }
    filter->keyIdType = static_cast<std::uint8_t>(g.keyIdType);
    filter->value = kFilterValue;
    // Tied to the pointer: a key id that was absent or could not be copied goes out with length 0.
    filter->keyIdLength = keyId ? keyIdLength : 0;
    filter->value32 = 0;
    filter->keyId = keyId;
    m->selector = 1;
    m->filter = filter;
    // The filter and key id travel with the message and are not released here after this.
    wimui_send(self, reinterpret_cast<std::uint8_t*>(m));
}

// The payload carries a pointer to a node list that becomes this code's to release. Past the
// length check, each path either frees it or stores it in g.
void wimui_cryptomgr_cert_list(WAPSecIf* self, std::uint8_t* payload, std::uint32_t length) {
    if (length < sizeof(WimCertListResp)) return (void)SimTraceWrite("WAPSecIf: a short certificate list dropped\n");
    WimCertListResp r;
    std::memcpy(&r, payload, sizeof r);
    // A stored list means this flow has had its answer, so a second one is not taken.
    if (!g.stringToSign || g.receivedCertList) {
        // No flow waits for it: the list is released.
        wim_pemba_free_node_list(r.list);
        return;
    }
    // Copies only the fixed part; the nodes are not duplicated. From here g.receivedCertList owns
    // them and r.list must not be freed.
    g.receivedCertList = static_cast<WimCertListResp*>(wim_pemba_memdup(&r, sizeof r));
    if (!g.receivedCertList) {
        wim_pemba_free_node_list(r.list);
        return AnswerAndCleanUp(self, kAnswerFailure);
    }
    g.certCount = r.count;
    if (g.certCount == 0 || !r.list) return AnswerAndCleanUp(self, kAnswerNoCert);
    ShowText(self);
}

// Acceptance leads on to the certificate list and cancelling answers the script with 151, while
// leaving the viewer ends the flow without any answer.
void wimui_cryptomgr_viewer_done(WAPSecIf* self, std::uint32_t code) {
    if (g.dialogState != kViewer) return;
    // The viewer ends itself after its result.
    g.textViewer = nullptr;
    wim_pemba_free_clear(&g.viewerRequest);
    if (code == TV_RESULT_CLOSED) return;
    wimui_indicator_off(self);
    g.dialogState = kNoDialog;
    switch (code) {
        case TV_RESULT_254: return AnswerAndCleanUp(self, kAnswerCancelled);
        case TV_RESULT_ACCEPTED: return BuildList(self);
        case TV_RESULT_LEFT: return CleanUp(self);
        default:
            SimTraceWrite("WAPSecIf: an unexpected viewer result\n");
            return AnswerAndCleanUp(self, kAnswerCancelled);
    }
}

// The state is reset before the code is looked at, because the branches may open another dialog or
// end the flow.
void wimui_cryptomgr_list_done(WAPSecIf* self, std::uint32_t index, std::uint32_t code) {
    if (g.dialogState != kList) return;
    // The list ends itself after its result.
    g.dialogState = kNoDialog;
    g.optionsList = nullptr;
    wim_pemba_free_clear(&g.listBlock);
    wimui_indicator_off(self);
    if (code == OPT_DELEG_SOFTKEY_A) {
        WimListNode* node = g.receivedCertList ? g.receivedCertList->list : nullptr;
        // Entries and nodes were built in the same order, so walking them together pairs each row
        // with its node: index 1 reaches the second node.
        for (const CertEntry* e = g.newCertList; node && e && e->label; ++e, node = node->next) {
            if (e->index != index) continue;
            // Without a reference neither the PIN status nor the signing could name the
            // certificate, so the choice fails.
            if (!node->reference) break;
            g.selectedCertificate = node;
            // Set before the request goes out, since the PIN status answer counts only in this
            // step.
            g.signStep = kChosen;
            auto* m = reinterpret_cast<WimPinStatusReq*>(wim_msg_new(WIM_PIN_STATUS_REQ, sizeof(WimPinStatusReq)));
            if (!m) return AnswerAndCleanUp(self, kAnswerFailure);
            m->kind = 2;
            // The message gets its own copy; the node's reference is needed again for signing and
            // unblocking.
            m->reference = static_cast<std::uint8_t*>(wim_pemba_memdup(node->reference, WIM_REFERENCE_SIZE));
            return wimui_send(self, reinterpret_cast<std::uint8_t*>(m));
        }
        SimTraceWrite("WAPSecIf: the chosen certificate is not in the list\n");
        return AnswerAndCleanUp(self, kAnswerFailure);
    }
    if (code == kListBack) return ShowText(self);
    // The list ended another way (its end, a key): the flow ends silently.
    CleanUp(self);
}

// Status 0 or 3 asks for the PIN, 5 to 7 answers that there is no certificate, and anything else
// is a failure. The answer's records are released even if nobody waited for them.
void wimui_cryptomgr_pin_status(WAPSecIf* self, std::uint8_t* payload, std::uint32_t length) {
    if (length < sizeof(WimPinStatusResp)) return (void)SimTraceWrite("WAPSecIf: a short PIN status dropped\n");
    WimPinStatusResp r;
    std::memcpy(&r, payload, sizeof r);
    const bool waited = g.signStep == kChosen && g.dialogState == kNoDialog;
    if (waited && (r.status == 0 || r.status == 3)) {
        std::memset(g.pinLabel, 0, sizeof g.pinLabel);
        if (r.label && r.label->data) {
            RZ_Ucs2 decoded[256] = {};
            // The clip keeps the decoded text and its NUL within 256 characters: a label of 300
            // bytes is read up to 255, then cut to 32 characters for the prompt. This must happen
            // before the label is released below.
            wimui_utf8_to_ucs2(r.label->length > 255 ? 255 : r.label->length, r.label->data, decoded);
            ucs2_strncpy(g.pinLabel, decoded, kLabelChars);
            g.pinLabel[kLabelChars] = 0;
        }
    }
    // The answer's records are ours: released.
    wim_pemba_wipe_free(r.buffer, r.buffer ? WIM_REFERENCE_SIZE : 0);
    wim_data_free(r.label);
    if (r.item) {
        wim_pemba_free(r.item->data);
        wim_pemba_free(r.item);
    }
    if (!waited) return;
    if (r.status == 0 || r.status == 3) return AskPin(self);
    if (r.status >= 5 && r.status <= 7) return AnswerAndCleanUp(self, kAnswerNoCert);
    SimTraceWrite("WAPSecIf: an unexpected PIN status\n");
    AnswerAndCleanUp(self, kAnswerFailure);
}

void wimui_cryptomgr_query_done(WAPSecIf* self, std::uint32_t code) {
    // The query ends itself after its answer.
    g.query = nullptr;
    if (g.dialogState != kPinQuery) return;
    g.dialogState = kNoDialog;
    wimui_indicator_off(self);
    FreeQueryBlock();
    WipeUcs2(&g.queryStr, kPinChars);
    // The buffer changes owner before the switch, so AskPin can set up a new entry without
    // touching this PIN, and CleanUp can wipe it on the other exits.
    g.queryStr = g.pinEntry;
    g.pinEntry = nullptr;
    switch (code) {
        case QUERY_BACK: return ShowList(self);
        case QUERY_LEFT: return CleanUp(self);
        case QUERY_ACCEPTED:
            // An empty PIN is not sent; the query simply opens again.
            if (Length(g.queryStr) == 0) return AskPin(self);
            // The signing request waits until the panel reports that it is open;
            // wimui_cryptomgr_panel_opened sends it.
            return wimui_wait_open(self);
        default:
            SimTraceWrite("WAPSecIf: an unexpected query result\n");
            return CleanUp(self);
    }
}

// Needs a chosen certificate and an entered PIN. The PIN is taken from g here, so a repeated
// opening event finds none and sends nothing.
void wimui_cryptomgr_panel_opened(WAPSecIf* self) {
    if (g.signStep != kChosen || !g.queryStr || !g.selectedCertificate) return;
    wimui_wait_fill(self, kTextSigning);
    WimData* pin = Utf8Record(g.queryStr);
    // The UTF-8 record now holds the PIN, so the typed form is wiped before anything else can
    // fail.
    WipeUcs2(&g.queryStr, kPinChars);
    WimData* text = Utf8Record(g.stringToSign);
    auto* m = reinterpret_cast<WimSignedContentReq*>(wim_msg_new(WIM_SIGNED_CONTENT_REQ, sizeof(WimSignedContentReq)));
    if (!m || !pin || !text) {
        if (m) CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(m));
        wim_data_free(pin);
        wim_data_free(text);
        // Set before the close, because the closing of the panel is where a status becomes an
        // answer.
        g.signStatus = WIM_STATUS_NO_MEMORY;
        ooc_send0(self, PANELAPP_CLOSE);
        return;
    }
    m->firstOption = 1;
    m->secondOption = static_cast<std::uint8_t>(WAPSECIF_OBJECT);
    m->options[0] = 0;
    // Only the low byte of the script's options is passed on.
    m->options[1] = static_cast<std::uint8_t>(g.options);
    m->reference = static_cast<std::uint8_t*>(wim_pemba_memdup(g.selectedCertificate->reference, WIM_REFERENCE_SIZE));
    m->pin = pin;
    m->text = text;
    // Must precede the send: the answer is accepted only while this value stands.
    g.signStatus = 0xFF;  // until the answer
    wimui_send(self, reinterpret_cast<std::uint8_t*>(m));
}

// Takes one answer per request: the first replaces 0xFF, so a second is released unused. The
// status is only stored here, and the panel's closing acts on it.
void wimui_cryptomgr_signed(WAPSecIf* self, std::uint8_t* payload, std::uint32_t length) {
    if (length < sizeof(WimSignResp)) return (void)SimTraceWrite("WAPSecIf: a short signed content dropped\n");
    WimSignResp r;
    std::memcpy(&r, payload, sizeof r);
    if (g.signStep != kChosen || g.signStatus != 0xFF) {
        wim_data_free(r.result);
        return;
    }
    g.signStatus = r.status;
    if (r.status == 0) {
        wim_data_free(g.signedContent);
        g.signedContent = nullptr;
        if (r.result && r.result->data && r.result->length > 0) {
            g.signedContent = wim_data_new();
            if (g.signedContent) {
                // A copy, because the answer's record is released below whatever its status.
                g.signedContent->data =
                    static_cast<std::uint8_t*>(wim_pemba_memdup(r.result->data, r.result->length));
                g.signedContent->length = g.signedContent->data ? r.result->length : 0;
            }
        }
        // Success without usable content becomes an error here, so the "signed" path starts only
        // when there is something to return.
        if (!g.signedContent || !g.signedContent->data) g.signStatus = WIM_STATUS_NO_MEMORY;
    }
    wim_data_free(r.result);
    ooc_send0(self, PANELAPP_CLOSE);
}

// The turning point after the wait panel: the stored status selects a note or a direct answer.
// With status 2 the step becomes kWrongPin, the error note is shown, and its end leads back to the
// PIN query.
void wimui_cryptomgr_panel_closed(WAPSecIf* self) {
    if (g.signStep != kChosen) return;
    // Checked before the status, which may still be 0xFF if the user ended the wait early. The
    // script gets no answer on this path.
    if (self->endedByUser) {
        CleanUp(self);
        wimui_close_browser_menu();
        return;
    }
    switch (g.signStatus) {
        case 0:
            g.signStep = kSigned;
            return Note(self, false, kTextSigned);
        case 2:
            g.signStep = kWrongPin;
            return Note(self, true, kTextWrongPin);
        case 3:
            g.signStep = kBlocked;
            return Note(self, true, kTextBlocked);
        case 5:
        case 7:
        case 8: return AnswerAndCleanUp(self, kAnswerNoCert);
        case 0xFF: return;  // no answer yet
        default: return AnswerAndCleanUp(self, kAnswerFailure);
    }
}

void wimui_cryptomgr_notified(WAPSecIf* self, std::uint32_t code) {
    if (code == WIMUI_WAIT_ENDED) {
        if (g.signStep == kChosen && g.dialogState == kNoDialog) {
            // Set before the close, since the closing handler reads it to tell the user's ending
            // from a finished request.
            self->endedByUser = 1;
            ooc_send0(self, PANELAPP_CLOSE);
        }
        return;
    }
    // The end of a note counts only while this flow's own note is up.
    if (code != WIMUI_NOTE_ENDED || g.dialogState != kNote) return;
    g.dialogState = kNoDialog;
    wimui_indicator_off(self);
    switch (g.signStep) {
        case kSigned: return AnswerAndCleanUp(self, kAnswerSigned);
        case kWrongPin:
            // The opening of the next wait panel and the signing answer are both accepted only in
            // kChosen.
            g.signStep = kChosen;
            return AskPin(self);
        case kBlocked: return StartUnblock(self);
        default: break;
    }
}

// Goes back to the text viewer with the same text and received certificates, so the user accepts,
// chooses and enters a PIN anew. The step returns to kIdle although the flow still runs;
// stringToSign and the viewer state keep new requests out.
void wimui_cryptomgr_unblocked(WAPSecIf* self) {
    if (g.signStep != kBlocked) return;
    g.signStep = kIdle;
    g.selectedCertificate = nullptr;
    ShowText(self);
}

std::uint32_t wimui_cryptomgr_sign_step() { return g.signStep; }
std::uint32_t wimui_cryptomgr_dialog_state() { return g.dialogState; }
// Null unless the dialog is up, as its result callback clears the pointer; the list and query
// getters below behave alike.
void* wimui_cryptomgr_viewer() { return g.textViewer; }
void* wimui_cryptomgr_list() { return g.optionsList; }
void* wimui_cryptomgr_query() { return g.query; }
void* wimui_cryptomgr_unblk() { return g.unblk; }
