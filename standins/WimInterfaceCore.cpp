#include "WimInterfaceCore.h"

#include <cstring>
#include <mutex>

#include "wim_access.h"
#include "wim_cb.h"
#include "wim_pemba.h"

std::uint8_t wimi_wm_availability = WIM_STATUS_NOT_STARTED;

namespace {

// The operation a test holds pending.
enum class Held : std::uint8_t { None, PinStatus, Verify, Change, Unblock, Enable, Disable, DataSign, SignText };

struct CoreState {
    std::uint8_t answer = WIM_STATUS_OK;
    bool inside = false;
    std::uint8_t value = 0;
    Held held = Held::None;
    std::uint8_t heldHandle = 0;
    WimiResultCallback heldCallback = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> wims;
    bool pinRecord = false;
    std::string pinLabel;
    std::vector<std::uint8_t> pinReference;
    std::vector<std::uint8_t> signature;
};

std::mutex g_lock;
CoreState g_state;
WimiOpEntry* g_operations = nullptr;

void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state.calls.push_back(call);
}

std::uint8_t CountedLength(const std::uint8_t* counted) { return counted ? counted[0] : 0; }

// PINs and codes are wiped before their blocks go back.
void FreeCounted(std::uint8_t* counted) {
    if (counted) wim_pemba_wipe_free(counted, 1u + counted[0]);
}

void FreeSignRecord(WimiSignContent* record) {
    WimiSignContent* holder = record;
    wim_pemba_free_sub_record(&holder);
}

// A copy of the bytes in a new block (null for none or without memory).
std::uint8_t* Copy(const std::vector<std::uint8_t>& bytes, std::size_t room) {
    if (bytes.empty() && room == 0) return nullptr;
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(static_cast<std::uint32_t>(room ? room : bytes.size())));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), room && bytes.size() > room ? room : bytes.size());
    return block;
}

// The PIN status record a test set, or null.
WimPinStatusRecord* PinRecord() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_state.pinRecord) return nullptr;
    auto* record = static_cast<WimPinStatusRecord*>(wim_pemba_calloc(sizeof(WimPinStatusRecord)));
    if (!record) return nullptr;
    record->buffer = Copy(g_state.pinReference, WIM_REFERENCE_SIZE);
    const std::vector<std::uint8_t> label(g_state.pinLabel.begin(), g_state.pinLabel.end());
    record->label = Copy(label, 0);
    record->labelLength = record->label ? static_cast<std::uint16_t>(label.size()) : 0;
    return record;
}

// Answers the operation through the server's table (the entry that the
// operation's request waits for).
void Answer(Held kind, std::uint8_t handle, WimiResultCallback callback, std::uint8_t status, std::uint8_t value) {
    const WimCallbacks* table = wim_access_callbacks();
    if (!table) return;
    switch (kind) {
        case Held::PinStatus:
            table->pin_status(handle, value, status, PinRecord());
            break;
        case Held::Verify:
            table->verify_pin(handle, value, status);
            break;
        case Held::Change:
            table->pin_change(handle, status);
            break;
        case Held::Unblock:
            table->pin_unblock(handle, status);
            break;
        case Held::Enable:
            table->pin_enable(handle, status);
            break;
        case Held::Disable:
            table->pin_disable(handle, status);
            break;
        case Held::DataSign:
        case Held::SignText: {
            if (!callback) break;
            std::uint8_t* data = nullptr;
            std::uint16_t length = 0;
            if (status == WIM_STATUS_OK) {
                std::lock_guard<std::mutex> lock(g_lock);
                data = Copy(g_state.signature, 0);
                length = data ? static_cast<std::uint16_t>(g_state.signature.size()) : 0;
            }
            callback(handle, status, length, data);
            break;
        }
        case Held::None:
            break;
    }
}

// The answer a test set for an operation that may complete later.
std::uint8_t Later(Held kind, std::uint8_t handle, WimiResultCallback callback = nullptr) {
    std::uint8_t answer, value;
    bool inside;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        answer = g_state.answer;
        inside = g_state.inside;
        value = g_state.value;
        if (answer == WIM_STATUS_PENDING && (!inside || kind == Held::DataSign || kind == Held::SignText)) {
            g_state.held = kind;
            g_state.heldHandle = handle;
            g_state.heldCallback = callback;
        }
    }
    // The signing requests answer a returned status themselves, whatever
    // it is: answered inside as well, they would be answered twice.
    if (inside && kind != Held::DataSign && kind != Held::SignText) {
        Answer(kind, handle, callback, answer, value);
        return WIM_STATUS_OK;
    }
    return answer;
}

std::uint8_t Now() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_state.answer == WIM_STATUS_PENDING ? WIM_STATUS_NOT_SUPPORTED : g_state.answer;
}

std::uint8_t* Text(const char* text, std::uint16_t* length) {
    *length = static_cast<std::uint16_t>(std::strlen(text));
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(*length + 1u));
    if (block) std::memcpy(block, text, *length);
    return block;
}

}  // namespace

std::uint8_t wimi_wm_start(WimiCardOpenCallback cardOpen, std::uint8_t handle) {
    Record("start");
    if (wimi_wm_availability == WIM_STATUS_OK || wimi_wm_availability == WIM_STATUS_NOT_SERVED)
        return WIM_STATUS_NOT_SUPPORTED;
    wimi_wm_availability = WIM_STATUS_NOT_SERVED;
    if (cardOpen) cardOpen(handle, WIM_STATUS_OK);
    return WIM_STATUS_OK;
}

void wimi_wm_stop(WimiPlainCallback stopDone, std::uint8_t handle) {
    Record("stop");
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_state.held = Held::None;
    }
    wimi_wm_availability = WIM_STATUS_NOT_STARTED;
    if (stopDone) stopDone(handle);
}

namespace {
void ClearOperations() {
    while (WimiOpEntry* entry = g_operations) {
        g_operations = entry->next;
        wim_pemba_free(entry);
    }
}
}  // namespace

void wimi_wm_operations_init() { ClearOperations(); }

void wimi_wm_operations_release() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_state.held == Held::DataSign || g_state.held == Held::SignText) g_state.held = Held::None;
    }
    ClearOperations();
}

WimiOpEntry* wimi_wm_operations() { return g_operations; }

std::uint8_t wimi_wm_wim_close(std::uint8_t* reference) {
    Record("wim_close");
    wim_pemba_free(reference);
    return WIM_STATUS_OK;
}

std::uint8_t wimi_wm_wim_list_get(std::uint8_t selector, WimWimListNode** list, std::uint8_t* count) {
    Record("wim_list " + std::to_string(selector));
    if (list) *list = nullptr;
    if (count) *count = 0;
    const std::uint8_t status = Now();
    std::vector<std::string> wims;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        wims = g_state.wims;
    }
    if (status != WIM_STATUS_OK || !list || !count) return status;
    WimWimListNode** tail = list;
    for (std::size_t i = 0; i < wims.size() && i < 255; ++i) {
        auto* node = static_cast<WimWimListNode*>(wim_pemba_calloc(sizeof(WimWimListNode)));
        const std::vector<std::uint8_t> label(wims[i].begin(), wims[i].end());
        const std::vector<std::uint8_t> reference{1, 6, static_cast<std::uint8_t>(i)};
        if (node) {
            node->label = Copy(label, 0);
            node->labelLength = node->label ? static_cast<std::uint8_t>(label.size() > 255 ? 255 : label.size()) : 0;
            node->reference = Copy(reference, WIM_REFERENCE_SIZE);
        }
        if (!node || !node->reference) {
            if (node) wim_pemba_free_wim_list(node);
            wim_pemba_free_wim_list(*list);
            *list = nullptr;
            *count = 0;
            return WIM_STATUS_NO_MEMORY;
        }
        *tail = node;
        tail = &node->next;
        ++*count;
    }
    return status;
}

std::uint8_t wimi_wm_wim_details_get(std::uint8_t* reference, WimDetailsRecord** details) {
    Record("wim_details");
    wim_pemba_free(reference);
    if (details) *details = nullptr;
    const std::uint8_t status = Now();
    if (status != WIM_STATUS_OK || !details) return status;
    auto* record = static_cast<WimDetailsRecord*>(wim_pemba_calloc(sizeof(WimDetailsRecord)));
    if (!record) return WIM_STATUS_NO_MEMORY;
    record->detail[0] = 1;
    record->detail[1] = 2;
    record->buffer = static_cast<std::uint8_t*>(wim_pemba_calloc(4));
    static const char* const kTexts[3] = {"WIM", "Maker", "0001"};
    for (int i = 0; i < 3; ++i) record->text[i].data = Text(kTexts[i], &record->text[i].length);
    *details = record;
    return WIM_STATUS_OK;
}

std::uint8_t wimi_wm_pin_list_get(std::uint8_t* reference, std::uint8_t* count, WimPinListRecord** list) {
    Record("pin_list");
    wim_pemba_free(reference);
    if (count) *count = 0;
    if (list) *list = nullptr;
    return Now();
}

std::uint8_t wimi_wm_pin_status_get(std::uint8_t kind, std::uint8_t* reference, std::uint8_t handle,
                                    std::uint8_t operationId) {
    Record("pin_status " + std::to_string(kind) + " " + std::to_string(operationId));
    wim_pemba_free(reference);
    return Later(Held::PinStatus, handle);
}

std::uint8_t wimi_wm_pin_verify(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle,
                                std::uint8_t pinId) {
    Record("pin_verify " + std::to_string(CountedLength(countedPin)) + " " + std::to_string(pinId));
    wim_pemba_free(reference);
    FreeCounted(countedPin);
    return Later(Held::Verify, handle);
}

std::uint8_t wimi_wm_pin_change(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                std::uint8_t handle) {
    Record("pin_change " + std::to_string(CountedLength(firstCode)) + " " +
           std::to_string(CountedLength(secondCode)));
    wim_pemba_free(reference);
    FreeCounted(firstCode);
    FreeCounted(secondCode);
    return Later(Held::Change, handle);
}

std::uint8_t wimi_wm_pin_unblock(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                 std::uint8_t handle) {
    Record("pin_unblock " + std::to_string(CountedLength(firstCode)) + " " +
           std::to_string(CountedLength(secondCode)));
    wim_pemba_free(reference);
    FreeCounted(firstCode);
    FreeCounted(secondCode);
    return Later(Held::Unblock, handle);
}

std::uint8_t wimi_wm_pin_enable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle) {
    Record("pin_enable " + std::to_string(CountedLength(countedPin)));
    wim_pemba_free(reference);
    FreeCounted(countedPin);
    return Later(Held::Enable, handle);
}

std::uint8_t wimi_wm_pin_disable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle) {
    Record("pin_disable " + std::to_string(CountedLength(countedPin)));
    wim_pemba_free(reference);
    FreeCounted(countedPin);
    return Later(Held::Disable, handle);
}

std::uint8_t wimi_wm_data_sign(WimiSignContent* record, WimiResultCallback callback, std::uint8_t handle) {
    Record("data_sign " + std::to_string(record ? record->contentLength : 0) + " " +
           std::to_string(record ? CountedLength(record->pin) : 0));
    FreeSignRecord(record);
    return Later(Held::DataSign, handle, callback);
}

std::uint8_t wimi_wm_sign_text(std::uint8_t handle, WimiSignContent* record, WimiResultCallback callback,
                               std::uint8_t firstOption, std::uint8_t secondOption, std::uint16_t options) {
    Record("sign_text " + std::to_string(firstOption) + " " + std::to_string(secondOption) + " " +
           std::to_string(options) + " " + std::to_string(record ? record->contentLength : 0) + " " +
           std::to_string(record ? CountedLength(record->pin) : 0));
    FreeSignRecord(record);
    if ((firstOption != 1 && firstOption != 2) || options > 7) return WIM_STATUS_BAD_ARGUMENT;
    // The challenge of the signature.
    if (const WimCallbacks* table = wim_access_callbacks(); table && table->random8) {
        std::uint8_t length = 0;
        std::uint8_t* challenge = nullptr;
        table->random8(handle, &length, &challenge);
        wim_pemba_free(challenge);
    }
    return Later(Held::SignText, handle, callback);
}

void wimi_core_standin_answer(std::uint8_t status, bool inside, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state.answer = status;
    g_state.inside = inside;
    g_state.value = value;
}

bool wimi_core_standin_complete(std::uint8_t status, std::uint8_t value) {
    Held kind;
    std::uint8_t handle;
    WimiResultCallback callback;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        kind = g_state.held;
        handle = g_state.heldHandle;
        callback = g_state.heldCallback;
        g_state.held = Held::None;
    }
    if (kind == Held::None) return false;
    Answer(kind, handle, callback, status, value);
    return true;
}

std::vector<std::string> wimi_core_standin_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_state.calls;
}

void wimi_core_standin_record(const std::string& call) { Record(call); }

WimiCoreAnswer wimi_core_standin_answer_get() {
    std::lock_guard<std::mutex> lock(g_lock);
    return {g_state.answer, g_state.inside, g_state.value};
}

void wimi_core_standin_wims(const std::vector<std::string>& labels) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state.wims = labels;
}

void wimi_core_standin_pin_record(bool present, const std::string& label, const std::vector<std::uint8_t>& reference) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state.pinRecord = present;
    g_state.pinLabel = present ? label : std::string();
    g_state.pinReference = present ? reference : std::vector<std::uint8_t>();
}

void wimi_core_standin_signature(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_state.signature = bytes;
}

void wimi_core_standin_reset() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_state = CoreState{};
    }
    // Entries of an earlier phone went with its memory.
    g_operations = nullptr;
    wimi_wm_availability = WIM_STATUS_NOT_STARTED;
}

