// American Spanish texts of the language pack: the English texts with the
// ones the idle screen, the menus' soft keys and the editor show in Spanish.
#include "texts_es.h"

#include "text_ids.h"
#include "texts_en.h"

namespace ppmgen {

namespace {

struct Entry {
    unsigned id;
    const char16_t* text;
};

constexpr Entry kSpanish[] = {
    {176, u"Espa\u00F1ol"},  // the language's own name (text 0 of its section)
    {TXT_MENU_SOFT_KEY, u"Men\u00FA"},
    {2731, u"Atr\u00E1s"},
    {2734, u"Borrar"},
    {2776, u"Elegir"},
    {2866, u"Opciones"},
};

}  // namespace

std::vector<std::u16string> spanish_texts() {
    std::vector<std::u16string> texts = english_texts();
    for (const Entry& e : kSpanish) texts.at(e.id) = e.text;
    return texts;
}

}  // namespace ppmgen
