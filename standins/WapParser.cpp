/*
 * Turns received bytes into a heap document, then a document into a one-entry settings list, and
 * lets callers attach the security data to that list afterwards. Two flags decide whether parsing
 * and conversion succeed. The flags, the record of parsed bytes and the count of live lists are
 * plain globals with no locking.
 */
#include "WapParser.h"

#include <cstdlib>
#include <cstring>

namespace {

bool g_parses = true, g_converts = true;
std::vector<std::string> g_parsed;
int g_live = 0;

// Gives null for missing or empty input as well as for a failed allocation, so the setters below
// derive the stored length from the result.
std::uint8_t* Copy(const std::uint8_t* from, std::uint32_t length) {
    if (!from || length == 0) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(std::malloc(length));
    if (copy) std::memcpy(copy, from, length);
    return copy;
}

}  // namespace

ProvConnDoc* WapParser_Parse(const std::uint8_t* data, std::uint32_t length) {
    if (!data || length == 0) return nullptr;
    // Recorded before the flag is consulted, so a document refused by the flag still appears in
    // the list.
    g_parsed.emplace_back(reinterpret_cast<const char*>(data), length);
    if (!g_parses) return nullptr;
    auto* doc = static_cast<ProvConnDoc*>(std::malloc(sizeof(ProvConnDoc)));
    if (!doc) return nullptr;
    doc->bytes = Copy(data, length);
    doc->length = length;
    return doc;
}

void WapParser_FreeDoc(ProvConnDoc* doc) {
    if (!doc) return;
    std::free(doc->bytes);
    std::free(doc);
}

int ProvSettings_FromDocument(const ProvConnDoc* doc, ProvSettingsEntry** list) {
    if (!list) return 0;
    *list = nullptr;
    if (!doc || !g_converts) return 0;
    // Zeroed memory matters: next ends the list, and the null mac, key and document pointers can
    // go straight to free in the setters.
    auto* entry = static_cast<ProvSettingsEntry*>(std::calloc(1, sizeof(ProvSettingsEntry)));
    auto* security = static_cast<ProvSecurityInfo*>(std::calloc(1, sizeof(ProvSecurityInfo)));
    if (!entry || !security) {
        std::free(entry);
        std::free(security);
        return 0;
    }
    security->type = 2;
    entry->security = security;
    *list = entry;
    ++g_live;
    return 1;
}

void ProvSettings_SetSecurity(std::uint32_t type, char* mac, const std::uint8_t* document, std::uint32_t length,
                              ProvSettingsEntry* list) {
    // Each entry gets its own duplicate of the MAC, because the list is later freed entry by
    // entry. The caller's string is released once after the loop, even for an empty list.
    for (ProvSettingsEntry* e = list; e; e = e->next) {
        ProvSecurityInfo* s = e->security;
        s->type = type;
        std::free(s->mac);
        s->mac = mac ? strdup(mac) : nullptr;
        std::free(s->document);
        s->document = Copy(document, length);
        s->documentLength = s->document ? length : 0;
    }
    std::free(mac);
}

void ProvSettings_SetKey(ProvSettingsEntry* list, const std::uint8_t* key, std::uint16_t length) {
    for (ProvSettingsEntry* e = list; e; e = e->next) {
        std::free(e->security->key);
        e->security->key = Copy(key, length);
        e->security->keyLength = e->security->key ? length : 0;
    }
}

void ProvSettings_FreeList(ProvSettingsEntry* list) {
    // Counts lists, not entries, so pass the head: a list of three entries lowers the count by
    // one.
    if (list) --g_live;
    while (list) {
        ProvSettingsEntry* next = list->next;
        if (ProvSecurityInfo* s = list->security) {
            std::free(s->mac);
            std::free(s->key);
            std::free(s->document);
            std::free(s);
        }
        std::free(list);
        list = next;
    }
}

void WapParser_SetResultsForTest(bool parses, bool converts) {
    g_parses = parses;
    g_converts = converts;
}
std::vector<std::string>& WapParser_Parsed() { return g_parsed; }
int ProvSettings_LiveLists() { return g_live; }
// The live count is kept, since lists still held by callers survive a reset.
void WapParser_ResetForTest() {
    g_parses = g_converts = true;
    g_parsed.clear();
}
