// American Spanish texts of the language pack: the English texts with the
// ones the idle screen, the menus with their soft keys, the editor and the
// media list show in Spanish.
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
    // The menu server's own tree.
    {TXT_MENU_MESSAGES, u"Mensajes"},
    {TXT_MENU_CONTACTS, u"Contactos"},
    {TXT_MENU_CALLS, u"Llamadas"},
    {TXT_MENU_SETTINGS, u"Configuraci\u00F3n"},
    {TXT_MENU_TOOLS, u"Herramientas"},
    {TXT_MENU_BROWSER, u"Navegador"},
    {TXT_MENU_JAVA, u"Java"},
    {TXT_MENU_JAVA_APPLICATIONS, u"Aplicaciones"},
    {TXT_MENU_JAVA_EMAIL, u"Correo"},
    {TXT_MENU_JAVA_SETTINGS, u"Ajustes de Java"},
    {TXT_MENU_OFF, u"Desactivado"},
    {TXT_MENU_ON, u"Activado"},
    {TXT_MENU_NOTE_INVALID, u"N\u00FAmero no v\u00E1lido"},
    {TXT_MENU_NOTE_HIDDEN, u"No disponible"},
    {2542, u"Servicios SIM"},
    {2547, u"Confirmaciones activadas"},
    {746, u"Descargar aplicaciones"},
    {750, u"Memoria"},
    {1340, u"Descargar juegos"},
    // The media list: the fixed folders' names, the sort dialog and the
    // decimal separator of its sizes.
    {0x239, u"Galer\u00EDa"},
    {0x24F, u"Gr\u00E1ficos"},
    {0x258, u"Tonos"},
    {0x228, u"Recibidos"},
    {0x23C, u"Ordenar"},
    {0x242, u"Nombre"},
    {0x241, u"Fecha"},
    {0x244, u"Tipo"},
    {0x243, u"Tama\u00F1o"},
    {0x60A, u","},
};

}  // namespace

std::vector<std::u16string> spanish_texts() {
    std::vector<std::u16string> texts = english_texts();
    for (const Entry& e : kSpanish) texts.at(e.id) = e.text;
    return texts;
}

}  // namespace ppmgen
