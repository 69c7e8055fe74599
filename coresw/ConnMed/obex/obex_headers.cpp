// Placeholder bodies until the layer is written.
#include "obex_headers.h"

ObexBytes* obex_bytes_new(const void* data, std::uint16_t n) { return {}; }
ObexText* obex_text_new(const std::uint16_t* units, std::uint16_t count) { return {}; }
void obex_item_pack(const ObexHeaderItem* item, std::uint8_t* destination) {}
std::uint32_t obex_item_unpack(const std::uint8_t* source, std::uint32_t available, ObexHeaderItem* item) { return {}; }
std::uint16_t obex_item_size(ObexHeaderItem* item) { return {}; }
void obex_item_free(ObexHeaderItem* item) {}
std::uint8_t* obex_short_pack(std::uint8_t message, const ObexShortRec* rec) { return {}; }
bool obex_short_unpack(const std::uint8_t* payload, std::uint32_t length, ObexShortRec* rec) { return {}; }
ObexShortRec* obex_short_new() { return {}; }
void obex_short_free(ObexShortRec** rec) {}
std::uint8_t* obex_std_pack(std::uint8_t message, const ObexStdRec* rec) { return {}; }
bool obex_std_unpack(const std::uint8_t* payload, std::uint32_t length, ObexStdRec* rec) { return {}; }
ObexStdRec* obex_std_new() { return {}; }
void obex_std_free(ObexStdRec** rec) {}
std::uint8_t* obex_connect_pack(std::uint8_t message, const ObexConnectRec* rec) { return {}; }
bool obex_connect_unpack(const std::uint8_t* payload, std::uint32_t length, ObexConnectRec* rec) { return {}; }
ObexConnectRec* obex_connect_new() { return {}; }
void obex_connect_free(ObexConnectRec** rec) {}
void obex_header_set_reset(ObexHeaderSet* set) {}
unsigned obex_header_set_count(const ObexHeaderSet* set) { return {}; }
ObexHeaderItem* obex_header_set_to_items(unsigned count, ObexHeaderSet* set, std::uint8_t selection) { return {}; }
void obex_header_set_from_items(ObexHeaderSet* set, unsigned count, const ObexHeaderItem* items) {}
void obex_items_free(ObexHeaderItem* items, unsigned count) {}
