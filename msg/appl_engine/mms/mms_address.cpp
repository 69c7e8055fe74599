/*
 * Keeps an address entry's texts as owned copies, freed on replacement and destruction, and
 * reaches list entries by seeking to an index and then using the list's current item.
 */
#include "mms_address.h"

#include "mms_strings.h"

VirtualItemDeleter mms_address_entry_deleter;
VirtualItemDeleter mms_from_entry_deleter;

MmsAddress::~MmsAddress() {
    engine_free(name_);
    engine_free(address_);
    engine_free(charset_);
}

bool MmsAddress::Replace(char*& field, const char* text) {
    engine_free(field);
    field = nullptr;
    if (!text) return true;
    field = mms_strdup(text);
    return field != nullptr;
}

MmsAddress* MmsAddressList::Entry(std::uint32_t i) {
    if (!entries_.seek(i)) return nullptr;
    // Append stores EngineObject pointers, so the item is read back as that type first.
    return static_cast<MmsAddress*>(static_cast<EngineObject*>(entries_.current()));
}

bool MmsAddressList::Append(MmsAddress* entry) {
    if (!entry) return false;
    const std::uint32_t before = entries_.count();
    // An equal value means the list did not grow.
    return entries_.push_back(static_cast<EngineObject*>(entry)) != before;
}

bool MmsAddressList::Remove(std::uint32_t i) {
    if (entries_.seek(i)) entries_.remove_current(true);
    return true;
}
