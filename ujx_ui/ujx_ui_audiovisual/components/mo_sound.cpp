// "Sound Media Object": takes no source yet.
#include "MO_base.h"
#include "mo_objects.h"

namespace {

OocWord SoundQuery(void*, std::uint16_t, OocWord, OocWord, OocWord) { return MO_TYPE_NONE; }

const OocEvent kSoundEvents[] = {{MO_ACCEPT_SOURCE, SoundQuery}, {0, nullptr}};

}  // namespace

const OocClass SoundMediaObject_Class = {&SoundMediaObject_Class, &MediaObject_Class, kSoundEvents, 1,
                                         sizeof(MediaObject), "Sound Media Object"};
