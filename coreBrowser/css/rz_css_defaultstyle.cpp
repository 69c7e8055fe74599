#include "rz_css_defaultstyle.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "rz_css_declaration.h"
#include "rz_css_matcher.h"
#include "rz_css_propval.h"
#include "rz_text.h"

namespace {

const char kdir_dir_dir[] = "dir dir dir{}";
const char kdir_dir[] = "dir dir{}";
const char kinput_type_button[] = "input[type=button]{}";
const char kinput_type_checkbox[] = "input[type=checkbox]{}";
const char kinput_type_image[] = "input[type=image]{}";
const char kinput_type_password[] = "input[type=password]{}";
const char kinput_type_radio[] = "input[type=radio]{}";
const char kinput_type_reset[] = "input[type=reset]{}";
const char kinput_type_submit[] = "input[type=submit]{}";
const char kinput_type_text[] = "input[type=text]{}";
const char kmenu_menu_menu[] = "menu menu menu{}";
const char kmenu_menu[] = "menu menu{}";
const char kq_q[] = "q q{}";
const char kul_ul_ul[] = "ul ul ul{}";
const char kul_ul[] = "ul ul{}";

// Each element's entries in order: the first value set wins.
const RZ_CSS_DefaultStyleEntry kEntries[] = {
    {0x000D, nullptr, 16, 28.0f, 12, 0},  // address display: block
    {0x000D, nullptr, 11, 8.0f, 3, 0},  // address margin-left: 8px
    {0x000D, nullptr, 13, 2.0f, 3, 0},  // address margin-top: 2px
    {0x000D, nullptr, 14, 2.0f, 3, 0},  // address margin-bottom: 2px
    {0x000D, nullptr, 130, 4.0f, 12, 0},  // address font-style: italic
    {0x0020, nullptr, 16, 27.0f, 12, 1},  // a display: inline
    {0x001F, nullptr, 131, 700.0f, 1, 0},  // b font-weight: 700
    {0x0023, nullptr, 129, 65.0f, 12, 0},  // big font-size: larger
    {0x0209, nullptr, 144, 8.0f, 1, 0},  // blink text-decoration: 8
    {0x001D, nullptr, 16, 28.0f, 12, 0},  // blockquote display: block
    {0x001D, nullptr, 13, 2.0f, 3, 0},  // blockquote margin-top: 2px
    {0x001D, nullptr, 14, 2.0f, 3, 0},  // blockquote margin-bottom: 2px
    {0x001D, nullptr, 11, 8.0f, 3, 0},  // blockquote margin-left: 8px
    {0x0005, nullptr, 16, 28.0f, 12, 0},  // body display: block
    {0x0005, nullptr, 129, 66.0f, 12, 0},  // body font-size: medium
    {0x0005, nullptr, 131, 3.0f, 12, 0},  // body font-weight: normal
    {0x0005, nullptr, 60, 103.0f, 12, 0},  // body -xyz-is-body: true
    {0x0039, nullptr, 16, 28.0f, 12, 0},  // caption display: block
    {0x0039, nullptr, 134, 22.0f, 12, 0},  // caption text-align: center
    {0x0039, nullptr, 130, 4.0f, 12, 0},  // caption font-style: italic
    {0x0205, nullptr, 16, 28.0f, 12, 0},  // center display: block
    {0x0205, nullptr, 134, 22.0f, 12, 0},  // center text-align: center
    {0x0205, nullptr, 13, 2.0f, 3, 0},  // center margin-top: 2px
    {0x0205, nullptr, 14, 2.0f, 3, 0},  // center margin-bottom: 2px
    {0x000F, nullptr, 130, 4.0f, 12, 0},  // cite font-style: italic
    {0x0022, nullptr, 128, 0.0f, 15, 0},  // code font-family: monospace
    {0x002D, nullptr, 16, 28.0f, 12, 0},  // dd display: block
    {0x002D, nullptr, 11, 8.0f, 3, 0},  // dd margin-left: 8px
    {0x002D, nullptr, 13, 2.0f, 3, 0},  // dd margin-top: 2px
    {0x002D, nullptr, 14, 2.0f, 3, 0},  // dd margin-bottom: 2px
    {0x0010, nullptr, 130, 4.0f, 12, 0},  // dfn font-style: italic
    {0x0206, nullptr, 16, 28.0f, 12, 0},  // dir display: block
    {0x0206, kdir_dir_dir, 132, 8.0f, 12, 0},  // dir list-style-type: square
    {0x0206, kdir_dir, 132, 7.0f, 12, 0},  // dir list-style-type: circle
    {0x0206, nullptr, 132, 6.0f, 12, 0},  // dir list-style-type: disc
    {0x0206, nullptr, 11, 12.0f, 3, 0},  // dir margin-left: 12px
    {0x0206, nullptr, 13, 2.0f, 3, 0},  // dir margin-top: 2px
    {0x0206, nullptr, 14, 2.0f, 3, 0},  // dir margin-bottom: 2px
    {0x0011, nullptr, 16, 28.0f, 12, 0},  // div display: block
    {0x0011, nullptr, 13, 2.0f, 3, 0},  // div margin-top: 2px
    {0x0011, nullptr, 14, 2.0f, 3, 0},  // div margin-bottom: 2px
    {0x002B, nullptr, 16, 28.0f, 12, 0},  // dl display: block
    {0x002B, nullptr, 13, 2.0f, 3, 0},  // dl margin-top: 2px
    {0x002B, nullptr, 14, 2.0f, 3, 0},  // dl margin-bottom: 2px
    {0x002C, nullptr, 16, 28.0f, 12, 0},  // dt display: block
    {0x002C, nullptr, 13, 2.0f, 3, 0},  // dt margin-top: 2px
    {0x002C, nullptr, 14, 2.0f, 3, 0},  // dt margin-bottom: 2px
    {0x0012, nullptr, 130, 4.0f, 12, 0},  // em font-style: italic
    {0x0031, nullptr, 16, 28.0f, 12, 0},  // fieldset display: block
    {0x0033, nullptr, 16, 28.0f, 12, 0},  // form display: block
    {0x0013, nullptr, 16, 28.0f, 12, 0},  // h1 display: block
    {0x0013, nullptr, 129, 62.0f, 12, 0},  // h1 font-size: x-large
    {0x0013, nullptr, 131, 700.0f, 1, 0},  // h1 font-weight: 700
    {0x0013, nullptr, 13, 2.0f, 3, 0},  // h1 margin-top: 2px
    {0x0013, nullptr, 14, 2.0f, 3, 0},  // h1 margin-bottom: 2px
    {0x0014, nullptr, 16, 28.0f, 12, 0},  // h2 display: block
    {0x0014, nullptr, 129, 63.0f, 12, 0},  // h2 font-size: large
    {0x0014, nullptr, 131, 700.0f, 1, 0},  // h2 font-weight: 700
    {0x0014, nullptr, 13, 2.0f, 3, 0},  // h2 margin-top: 2px
    {0x0014, nullptr, 14, 2.0f, 3, 0},  // h2 margin-bottom: 2px
    {0x0015, nullptr, 16, 28.0f, 12, 0},  // h3 display: block
    {0x0015, nullptr, 129, 63.0f, 12, 0},  // h3 font-size: large
    {0x0015, nullptr, 131, 400.0f, 1, 0},  // h3 font-weight: 400
    {0x0015, nullptr, 13, 2.0f, 3, 0},  // h3 margin-top: 2px
    {0x0015, nullptr, 14, 2.0f, 3, 0},  // h3 margin-bottom: 2px
    {0x0016, nullptr, 16, 28.0f, 12, 0},  // h4 display: block
    {0x0016, nullptr, 129, 66.0f, 12, 0},  // h4 font-size: medium
    {0x0016, nullptr, 131, 700.0f, 1, 0},  // h4 font-weight: 700
    {0x0016, nullptr, 13, 2.0f, 3, 0},  // h4 margin-top: 2px
    {0x0016, nullptr, 14, 2.0f, 3, 0},  // h4 margin-bottom: 2px
    {0x0017, nullptr, 16, 28.0f, 12, 0},  // h5 display: block
    {0x0017, nullptr, 129, 66.0f, 12, 0},  // h5 font-size: medium
    {0x0017, nullptr, 131, 400.0f, 1, 0},  // h5 font-weight: 400
    {0x0017, nullptr, 13, 2.0f, 3, 0},  // h5 margin-top: 2px
    {0x0017, nullptr, 14, 2.0f, 3, 0},  // h5 margin-bottom: 2px
    {0x0018, nullptr, 16, 28.0f, 12, 0},  // h6 display: block
    {0x0018, nullptr, 129, 60.0f, 12, 0},  // h6 font-size: small
    {0x0018, nullptr, 131, 700.0f, 1, 0},  // h6 font-weight: 700
    {0x0018, nullptr, 13, 2.0f, 3, 0},  // h6 margin-top: 2px
    {0x0018, nullptr, 14, 2.0f, 3, 0},  // h6 margin-bottom: 2px
    {0x0006, nullptr, 16, 0.0f, 12, 0},  // head display: none
    {0x0026, nullptr, 16, 28.0f, 12, 0},  // hr display: block
    {0x0026, nullptr, 17, 2.0f, 3, 0},  // hr height: 2px
    {0x0026, nullptr, 134, 22.0f, 12, 0},  // hr text-align: center
    {0x0026, nullptr, 13, 2.0f, 3, 0},  // hr margin-top: 2px
    {0x0026, nullptr, 14, 2.0f, 3, 0},  // hr margin-bottom: 2px
    {0x0026, nullptr, 58, 103.0f, 12, 0},  // hr -xyz-noshade: true
    {0x0007, nullptr, 16, 28.0f, 12, 0},  // html display: block
    {0x0028, nullptr, 130, 4.0f, 12, 0},  // i font-style: italic
    {0x003E, nullptr, 10, 1.0f, 3, 0},  // img margin: 1px
    {0x0032, kinput_type_submit, 10, 1.0f, 3, 0},  // input margin: 1px
    {0x0032, kinput_type_submit, 5, 2.0f, 3, 0},  // input padding: 2px
    {0x0032, kinput_type_submit, 2, 102.0f, 12, 0},  // input border-style: token 102
    {0x0032, kinput_type_submit, 1, 74.0f, 12, 0},  // input border-color: blue
    {0x0032, kinput_type_submit, 48, 100.0f, 12, 0},  // input -xyz-focus-behavior: token 100
    {0x0032, kinput_type_submit, 21, 66.0f, 12, 0},  // input border-width: medium
    {0x0032, kinput_type_reset, 10, 1.0f, 3, 0},  // input margin: 1px
    {0x0032, kinput_type_reset, 5, 2.0f, 3, 0},  // input padding: 2px
    {0x0032, kinput_type_reset, 2, 102.0f, 12, 0},  // input border-style: token 102
    {0x0032, kinput_type_reset, 1, 74.0f, 12, 0},  // input border-color: blue
    {0x0032, kinput_type_reset, 48, 100.0f, 12, 0},  // input -xyz-focus-behavior: token 100
    {0x0032, kinput_type_reset, 21, 66.0f, 12, 0},  // input border-width: medium
    {0x0032, kinput_type_button, 10, 1.0f, 3, 0},  // input margin: 1px
    {0x0032, kinput_type_button, 5, 2.0f, 3, 0},  // input padding: 2px
    {0x0032, kinput_type_button, 2, 102.0f, 12, 0},  // input border-style: token 102
    {0x0032, kinput_type_button, 1, 74.0f, 12, 0},  // input border-color: blue
    {0x0032, kinput_type_button, 48, 100.0f, 12, 0},  // input -xyz-focus-behavior: token 100
    {0x0032, kinput_type_button, 21, 66.0f, 12, 0},  // input border-width: medium
    {0x0032, kinput_type_image, 10, 1.0f, 3, 0},  // input margin: 1px
    {0x0032, kinput_type_image, 5, 2.0f, 3, 0},  // input padding: 2px
    {0x0032, kinput_type_image, 2, 102.0f, 12, 0},  // input border-style: token 102
    {0x0032, kinput_type_image, 1, 74.0f, 12, 0},  // input border-color: blue
    {0x0032, kinput_type_image, 48, 100.0f, 12, 0},  // input -xyz-focus-behavior: token 100
    {0x0032, kinput_type_image, 21, 66.0f, 12, 0},  // input border-width: medium
    {0x0032, kinput_type_text, 5, 2.0f, 3, 0},  // input padding: 2px
    {0x0032, kinput_type_text, 2, 55.0f, 12, 0},  // input border-style: solid
    {0x0032, kinput_type_text, 1, 74.0f, 12, 0},  // input border-color: blue
    {0x0032, kinput_type_text, 48, 100.0f, 12, 0},  // input -xyz-focus-behavior: token 100
    {0x0032, kinput_type_text, 21, 66.0f, 12, 0},  // input border-width: medium
    {0x0032, kinput_type_text, 10, 1.0f, 3, 0},  // input margin: 1px
    {0x0032, kinput_type_password, 5, 2.0f, 3, 0},  // input padding: 2px
    {0x0032, kinput_type_password, 2, 55.0f, 12, 0},  // input border-style: solid
    {0x0032, kinput_type_password, 1, 74.0f, 12, 0},  // input border-color: blue
    {0x0032, kinput_type_password, 48, 100.0f, 12, 0},  // input -xyz-focus-behavior: token 100
    {0x0032, kinput_type_password, 21, 66.0f, 12, 0},  // input border-width: medium
    {0x0032, kinput_type_password, 10, 1.0f, 3, 0},  // input margin: 1px
    {0x0032, kinput_type_checkbox, 12, 2.0f, 3, 0},  // input margin-right: 2px
    {0x0032, kinput_type_checkbox, 5, 0.0f, 3, 0},  // input padding: 0px
    {0x0032, kinput_type_checkbox, 2, 0.0f, 12, 0},  // input border-style: none
    {0x0032, kinput_type_checkbox, 48, 0.0f, 12, 0},  // input -xyz-focus-behavior: none
    {0x0032, kinput_type_checkbox, 21, 0.0f, 3, 0},  // input border-width: 0px
    {0x0032, kinput_type_checkbox, 143, 88.0f, 12, 0},  // input vertical-align: middle
    {0x0032, kinput_type_radio, 12, 2.0f, 3, 0},  // input margin-right: 2px
    {0x0032, kinput_type_radio, 5, 0.0f, 3, 0},  // input padding: 0px
    {0x0032, kinput_type_radio, 2, 0.0f, 12, 0},  // input border-style: none
    {0x0032, kinput_type_radio, 48, 0.0f, 12, 0},  // input -xyz-focus-behavior: none
    {0x0032, kinput_type_radio, 21, 0.0f, 3, 0},  // input border-width: 0px
    {0x0032, kinput_type_radio, 143, 88.0f, 12, 0},  // input vertical-align: middle
    {0x0032, nullptr, 5, 2.0f, 3, 0},  // input padding: 2px
    {0x0032, nullptr, 2, 55.0f, 12, 0},  // input border-style: solid
    {0x0032, nullptr, 1, 74.0f, 12, 0},  // input border-color: blue
    {0x0032, nullptr, 48, 100.0f, 12, 0},  // input -xyz-focus-behavior: token 100
    {0x0032, nullptr, 21, 66.0f, 12, 0},  // input border-width: medium
    {0x0032, nullptr, 10, 1.0f, 3, 0},  // input margin: 1px
    {0x0009, nullptr, 128, 0.0f, 15, 0},  // kbd font-family: monospace
    {0x0030, nullptr, 16, 30.0f, 12, 0},  // li display: list-item
    {0x0030, nullptr, 13, 2.0f, 3, 0},  // li margin-top: 2px
    {0x0030, nullptr, 14, 2.0f, 3, 0},  // li margin-bottom: 2px
    {0x0025, nullptr, 16, 31.0f, 12, 0},  // marquee display: -wap-marquee
    {0x0025, nullptr, 13, 2.0f, 3, 0},  // marquee margin-top: 2px
    {0x0025, nullptr, 14, 2.0f, 3, 0},  // marquee margin-bottom: 2px
    {0x0208, nullptr, 16, 28.0f, 12, 0},  // menu display: block
    {0x0208, kmenu_menu_menu, 132, 0.0f, 12, 0},  // menu list-style-type: none
    {0x0208, kmenu_menu, 132, 0.0f, 12, 0},  // menu list-style-type: none
    {0x0208, nullptr, 132, 0.0f, 12, 0},  // menu list-style-type: none
    {0x0208, nullptr, 11, 12.0f, 3, 0},  // menu margin-left: 12px
    {0x0208, nullptr, 13, 2.0f, 3, 0},  // menu margin-top: 2px
    {0x0208, nullptr, 14, 2.0f, 3, 0},  // menu margin-bottom: 2px
    {0x0118, nullptr, 16, 28.0f, 12, 0},  // noscript display: block
    {0x002E, nullptr, 16, 28.0f, 12, 0},  // ol display: block
    {0x002E, nullptr, 132, 9.0f, 12, 0},  // ol list-style-type: decimal
    {0x002E, nullptr, 11, 14.0f, 3, 0},  // ol margin-left: 14px
    {0x002E, nullptr, 13, 2.0f, 3, 0},  // ol margin-top: 2px
    {0x002E, nullptr, 14, 2.0f, 3, 0},  // ol margin-bottom: 2px
    {0x0019, nullptr, 16, 28.0f, 12, 0},  // p display: block
    {0x0019, nullptr, 13, 2.0f, 3, 0},  // p margin-top: 2px
    {0x0019, nullptr, 14, 2.0f, 3, 0},  // p margin-bottom: 2px
    {0x001E, nullptr, 16, 28.0f, 12, 0},  // pre display: block
    {0x001E, nullptr, 139, 46.0f, 12, 0},  // pre white-space: pre
    {0x001E, nullptr, 128, 0.0f, 15, 0},  // pre font-family: monospace
    {0x001E, nullptr, 13, 2.0f, 3, 0},  // pre margin-top: 2px
    {0x001E, nullptr, 14, 2.0f, 3, 0},  // pre margin-bottom: 2px
    {0x001A, kq_q, 57, 2.0f, 15, 0},  // q -xyz-imode-quotes: apostrophes
    {0x001A, nullptr, 57, 1.0f, 15, 0},  // q -xyz-imode-quotes: quotation marks
    {0x0114, nullptr, 16, 28.0f, 12, 0},  // samp display: block
    {0x0114, nullptr, 128, 0.0f, 15, 0},  // samp font-family: monospace
    {0x0119, nullptr, 16, 0.0f, 12, 0},  // script display: none
    {0x0035, nullptr, 10, 1.0f, 3, 0},  // select margin: 1px
    {0x0035, nullptr, 5, 2.0f, 3, 0},  // select padding: 2px
    {0x0035, nullptr, 2, 55.0f, 12, 0},  // select border-style: solid
    {0x0035, nullptr, 1, 74.0f, 12, 0},  // select border-color: blue
    {0x0035, nullptr, 48, 100.0f, 12, 0},  // select -xyz-focus-behavior: token 100
    {0x0035, nullptr, 21, 66.0f, 12, 0},  // select border-width: medium
    {0x0029, nullptr, 129, 64.0f, 12, 0},  // small font-size: smaller
    {0x001B, nullptr, 131, 700.0f, 1, 0},  // strong font-weight: 700
    {0x003A, nullptr, 16, 28.0f, 12, 0},  // table display: block
    {0x003A, nullptr, 13, 2.0f, 3, 0},  // table margin-top: 2px
    {0x003A, nullptr, 14, 2.0f, 3, 0},  // table margin-bottom: 2px
    {0x003B, nullptr, 16, 28.0f, 12, 0},  // td display: block
    {0x003B, nullptr, 143, 88.0f, 12, 0},  // td vertical-align: middle
    {0x003B, nullptr, 5, 1.0f, 3, 0},  // td padding: 1px
    {0x003B, nullptr, 4, 44.0f, 12, 0},  // td overflow: hidden
    {0x0038, nullptr, 16, 28.0f, 12, 0},  // textarea display: block
    {0x0038, nullptr, 48, 100.0f, 12, 0},  // textarea -xyz-focus-behavior: token 100
    {0x0038, nullptr, 5, 2.0f, 3, 0},  // textarea padding: 2px
    {0x0038, nullptr, 21, 66.0f, 12, 0},  // textarea border-width: medium
    {0x0038, nullptr, 2, 55.0f, 12, 0},  // textarea border-style: solid
    {0x0038, nullptr, 1, 74.0f, 12, 0},  // textarea border-color: blue
    {0x0038, nullptr, 13, 2.0f, 3, 0},  // textarea margin-top: 2px
    {0x0038, nullptr, 14, 2.0f, 3, 0},  // textarea margin-bottom: 2px
    {0x003C, nullptr, 16, 28.0f, 12, 0},  // th display: block
    {0x003C, nullptr, 131, 700.0f, 1, 0},  // th font-weight: 700
    {0x003C, nullptr, 134, 22.0f, 12, 0},  // th text-align: center
    {0x003C, nullptr, 143, 88.0f, 12, 0},  // th vertical-align: middle
    {0x003C, nullptr, 5, 1.0f, 3, 0},  // th padding: 1px
    {0x003C, nullptr, 4, 44.0f, 12, 0},  // th overflow: hidden
    {0x002A, nullptr, 144, 1.0f, 1, 0},  // u text-decoration: 1
    {0x002F, nullptr, 16, 28.0f, 12, 0},  // ul display: block
    {0x002F, kul_ul_ul, 132, 8.0f, 12, 0},  // ul list-style-type: square
    {0x002F, kul_ul, 132, 7.0f, 12, 0},  // ul list-style-type: circle
    {0x002F, nullptr, 132, 6.0f, 12, 0},  // ul list-style-type: disc
    {0x002F, nullptr, 11, 14.0f, 3, 0},  // ul margin-left: 14px
    {0x002F, nullptr, 13, 2.0f, 3, 0},  // ul margin-top: 2px
    {0x002F, nullptr, 14, 2.0f, 3, 0},  // ul margin-bottom: 2px
    {0x001C, nullptr, 130, 4.0f, 12, 0},  // var font-style: italic
    {0xFFFF, nullptr, 128, 0.0f, 15, 0},  // zzz font-family: monospace
};
static_assert(sizeof kEntries / sizeof kEntries[0] == 216);

const RZ_Ucs2 kMonospace[] = {'m', 'o', 'n', 'o', 's', 'p', 'a', 'c', 'e', 0};
const RZ_Ucs2 kQuotationMarks[] = {'"', '"', 0};
const RZ_Ucs2 kApostrophes[] = {'\'', '\'', 0};
const RZ_Ucs2* const kStrings[] = {kMonospace, kQuotationMarks, kApostrophes};

}  // namespace

const RZ_Object_Class_t RZ_CSS_DefaultStyleSheet_Class = {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary};

const RZ_CSS_DefaultStyleSheet_Class_t RZ_CSS_XhtmlDefaultStyleSheet_Class = {
    {&RZ_CSS_DefaultStyleSheet_Class, RZ_Object_Core_QuerySecondary},
    sizeof kEntries / sizeof kEntries[0],
    kEntries,
    sizeof kStrings / sizeof kStrings[0],
    kStrings};

const RZ_CSS_DefaultStyleSheet_t RZ_CSS_XhtmlDefaultStyleSheet = {{RZ_Class(&RZ_CSS_XhtmlDefaultStyleSheet_Class)}};

RZ_Status_t RZ_CSS_DefaultStyleSheet_GetPropertyValue(const RZ_CSS_DefaultStyleSheet_t* sheet,
                                                      const RZ_CSS_PropertyEntry* propertyEntry,
                                                      RZ_LMgr_PropertyValue_t* value, RZ_LMgr_Box_t* box,
                                                      float rawValue, RZ_Uint8 type) {
    const auto* cls = RZ_ClassOf<RZ_CSS_DefaultStyleSheet_Class_t>(sheet);
    switch (type) {
        case RZ_CSS_ValueType_Integer:
        case RZ_CSS_ValueType_Px:
            *value = RZ_CSS_Value_Integer(RZ_CSS_TruncateToInt(rawValue));
            value->type = type;
            return RZ_STAT_SUCCESS;
        case RZ_CSS_ValueType_Color:
            *value = RZ_CSS_Value_Color(static_cast<RZ_Uint32>(RZ_CSS_TruncateToInt(rawValue)));
            return RZ_STAT_SUCCESS;
        case RZ_CSS_ValueType_Number:
        case RZ_CSS_ValueType_Em:
        case RZ_CSS_ValueType_Ex:
        case RZ_CSS_ValueType_In:
        case RZ_CSS_ValueType_Cm:
        case RZ_CSS_ValueType_Mm:
        case RZ_CSS_ValueType_Pt:
        case RZ_CSS_ValueType_Pc:
        case RZ_CSS_ValueType_Percentage:
            *value = RZ_CSS_Value_Float(type, rawValue);
            return RZ_STAT_SUCCESS;
        case RZ_CSS_ValueType_Token:
            RZ_CSS_PropVal_SetKeyword(static_cast<RZ_Uint16>(propertyEntry->token), value,
                                      static_cast<RZ_Uint16>(RZ_CSS_TruncateToInt(rawValue)), box);
            return RZ_STAT_SUCCESS;
        case RZ_CSS_ValueType_Text: {
            const RZ_Int32 index = RZ_CSS_TruncateToInt(rawValue);
            if (index < 0 || static_cast<RZ_Uint32>(index) >= cls->stringCount) return RZ_STAT_FAILURE;
            RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(cls->strings[index]), 0, 0);
            if (!text) return RZ_STAT_FAILURE;
            *value = RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, text);
            return RZ_STAT_SUCCESS;
        }
        default:
            return RZ_STAT_FAILURE;
    }
}

namespace {

// Where each element token's entries start in the built-in sheet's fixed
// table, made once: an element's look-up starts there, not at the top.
struct FirstEntries {
    std::vector<std::pair<RZ_Uint16, RZ_Uint32>> firsts;  // by token
    explicit FirstEntries(const RZ_CSS_DefaultStyleSheet_Class_t& cls) {
        for (RZ_Uint32 i = 0; i < cls.entryCount; ++i) {
            const RZ_Uint16 token = cls.entries[i].elementToken;
            if (std::none_of(firsts.begin(), firsts.end(), [token](const auto& f) { return f.first == token; }))
                firsts.emplace_back(token, i);
        }
        std::sort(firsts.begin(), firsts.end());
    }
    // The first entry of the token, `none` when the table has none.
    RZ_Uint32 Of(RZ_Uint16 token, RZ_Uint32 none) const {
        const auto it = std::lower_bound(firsts.begin(), firsts.end(), std::make_pair(token, RZ_Uint32{0}));
        return it != firsts.end() && it->first == token ? it->second : none;
    }
};

// The entry a token's scan starts at: its first for the built-in table,
// the top for any other.
RZ_Uint32 ScanStart(const RZ_CSS_DefaultStyleSheet_Class_t* cls, RZ_Uint16 token) {
    if (cls != &RZ_CSS_XhtmlDefaultStyleSheet_Class) return 0;
    static const FirstEntries firsts(RZ_CSS_XhtmlDefaultStyleSheet_Class);
    return firsts.Of(token, cls->entryCount);
}

}  // namespace

RZ_Status_t RZ_CSS_DefaultStyleSheet_ApplyStyles(const RZ_CSS_DefaultStyleSheet_t* sheet, RZ_DOM_Node_t* element,
                                                 RZ_LMgr_Box_t* box, const RZ_WBXML_Dictionary_t* dictionary,
                                                 void* event, RZ_HED_ContentHandler_t* owner,
                                                 RZ_HED_DomHelper_t* domHelper) {
    if (!element || !box) return RZ_STAT_SUCCESS;
    const auto* cls = RZ_ClassOf<RZ_CSS_DefaultStyleSheet_Class_t>(sheet);
    const RZ_Uint16 token = RZ_DOM_ElementNode_getTagToken(element);
    bool inGroup = false;
    for (RZ_Uint32 i = ScanStart(cls, token); i < cls->entryCount; ++i) {
        const RZ_CSS_DefaultStyleEntry& entry = cls->entries[i];
        if (entry.elementToken != token) {
            if (inGroup) break;
            continue;
        }
        inGroup = true;
        if (entry.selectorText) {
            RZ_CSS_TextParser_t parser{};
            auto* text = reinterpret_cast<RZ_Uint8*>(const_cast<char*>(entry.selectorText));
            if (RZ_CSS_TextParser_Initialize(&parser, text, static_cast<RZ_Uint32>(std::strlen(entry.selectorText)),
                                             3) != RZ_STAT_SUCCESS)
                continue;
            const bool matches = RZ_CSS_PatternMatcher_Match(&RZ_CSS_PatternMatcher, element, dictionary, &parser,
                                                             text, event, owner, domHelper);
            RZ_Object_Terminate(&parser);
            if (!matches) continue;
        }
        const RZ_CSS_PropertyEntry* property =
            RZ_CSS_PropertyTable_GetPropertyEntryByToken(&RZ_CSS_PropertyTable, entry.propertyToken);
        if (!property) continue;
        RZ_LMgr_PropertyValue_t value{};
        if (RZ_CSS_DefaultStyleSheet_GetPropertyValue(sheet, property, &value, box, entry.value, entry.type) !=
            RZ_STAT_SUCCESS)
            continue;
        RZ_CSS_DeclarationListHandle_ApplyProperty(&RZ_CSS_DeclarationListHandle, entry.propertyToken, &value, 1,
                                                   entry.important != 0, nullptr, box);
        RZ_CSS_ReleaseValue(&value);
    }
    return RZ_STAT_SUCCESS;
}
