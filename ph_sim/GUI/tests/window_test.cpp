// The emulator window under the offscreen platform. Every power-on runs in a
// child process of its own (one window per process); the checks run on the
// window's thread once the window is shown, then close it.
#include "window_harness.h"

#include "page_site.h"
#include "sim_apdu_capture.h"
#include "simatk_window_support.h"
#include "query_deleg_driver.h"
#include "ui_task_runner.h"
#include "editor_app.h"
#include "kbd_server.h"
#include "menu_server.h"
#include "netselect_app.h"
#include "redial_app.h"
#include "ss_appl.h"
#include "text.h"

#include <QElapsedTimer>
#include <future>

// Run by hand: Qt and fontconfig keep caches until the process ends. The
// test preset's options replace these and check for leaks with the
// suppressions of scripts/lsan.supp.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {
using namespace window_test;

TEST_F(WindowTest, ViewSizeAndDisplayPainting) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = UIWindowView();
        CHECK_THAT(view->size() == QSize(262, 534), "client area 262 x 534, got " << view->width() << "x"
                                                                                 << view->height());
        CHECK_THAT(UIWindowFrame()->centralWidget()->size() == QSize(262, 534), "frame's client area");
        const QImage clean = view->Clean();

        // The loading text shows on the LCD until the display is initialised
        // (no phone runs here: the test initialises it).
        bool text = false;
        const QImage loading = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int x = 67; x < 195 && !text; ++x) text = loading.pixel(x, 178) != clean.pixel(x, 178);
        CHECK_THAT(text, "loading text on the LCD");

        // The runtime's own frame bitmap, read by the window's default reader.
        UIFrameReaderSet(nullptr);
        RuntimeFrame runtimeFrame;
        OnRuntimeThread([&] {
            UIDisplayInit(128, 128);
            UIDisplayFrame(runtimeFrame.bitmap, 1.0f);
        });
        QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int bad = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (shown.pixel(67 + x, 114 + y) != Expected(x, y, 0.7)) ++bad;
        CHECK_THAT(bad == 0, bad << " LCD pixels differ from frame x 0.7; (0,0) " << Hex(shown.pixel(67, 114))
                                 << " expected " << Hex(Expected(0, 0, 0.7)));
        // Around the LCD: the skin darkened by 179/256; outside the surround untouched.
        const QPoint around(63, 178), outside(20, 20);
        CHECK_THAT(shown.pixel(around) == uiskin::ScalePixel(clean.pixel(around), 179),
                   "surround at 1.0: " << Hex(shown.pixel(around)) << " expected "
                                       << Hex(uiskin::ScalePixel(clean.pixel(around), 179)));
        CHECK_THAT(shown.pixel(around) != clean.pixel(around), "the surround darkens");
        CHECK_THAT(shown.pixel(outside) == clean.pixel(outside), "outside the surround untouched");

        OnRuntimeThread([&] { UIDisplayFrame(runtimeFrame.bitmap, 2.0f); });
        shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bad = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (shown.pixel(67 + x, 114 + y) != Expected(x, y, 1.0)) ++bad;
        CHECK_THAT(bad == 0, bad << " LCD pixels differ from the frame at 2.0");
        CHECK_THAT(shown.pixel(around) == clean.pixel(around), "surround at 2.0 is the skin");
        if (const char* snapshot = std::getenv("R740_TEST_SNAPSHOT")) UIWindowFrame()->grab().save(snapshot);

        // A frame of another depth keeps the picture.
        UIFrameReaderSet(ReadTestFrame);
        TestFrame frame = MakeFrame();
        TestFrame other = MakeFrame();
        other.depth = 1;
        std::fill(other.image.begin(), other.image.end(), 0);
        OnRuntimeThread([&] { UIDisplayFrame(&other, 2.0f); });
        CHECK_THAT(view->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(67 + 5, 114 + 9) ==
                       Expected(5, 9, 1.0),
                   "depth 1 keeps the picture");

        // The large view: 524 x 1068, the display stretched 2x without smoothing.
        view->ToggleSize();
        CHECK_THAT(view->size() == QSize(524, 1068), "large size 524 x 1068");
        // The large window is taller than the screen (the offscreen one is
        // 800 x 600): the window keeps to the available height and scrolls
        // the phone, so that its lower keys can be reached.
        QCoreApplication::processEvents();
        MainFrame* window = UIWindowFrame();
        const QRect available = window->screen()->availableGeometry();
        CHECK_THAT(available.height() < 1068, "a screen lower than the large skin, " << available.height());
        CHECK_THAT(window->frameGeometry().height() <= available.height(),
                   "the frame is " << window->frameGeometry().height() << " pixels tall on a screen of "
                                   << available.height());
        CHECK_THAT(available.contains(window->frameGeometry()), "the frame lies on the screen");
        QScrollBar* scroll = window->ViewArea()->verticalScrollBar();
        CHECK_THAT(scroll->maximum() > 0, "the view scrolls");
        scroll->setValue(scroll->maximum());
        QCoreApplication::processEvents();
        const QPoint zero = view->KeyRect(11).center();  // digit 0, the lowest key
        const QPoint inArea = view->mapTo(window->ViewArea()->viewport(), zero);
        CHECK_THAT(window->ViewArea()->viewport()->rect().contains(inArea), "scrolled down, the 0 key shows");
        OnRuntimeThread([&] { UIDisplayFrame(&frame, 2.0f); });
        shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bad = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                for (int d = 0; d < 4; ++d)
                    if (shown.pixel(134 + 2 * x + (d & 1), 228 + 2 * y + (d >> 1)) != Expected(x, y, 1.0)) ++bad;
        CHECK_THAT(bad == 0, bad << " pixels of the 2x display are not plain copies of the frame's");
        view->ToggleSize();
        CHECK_THAT(view->size() == QSize(262, 534), "back to the small size");
        CHECK_THAT(window->ViewArea()->size() == QSize(262, 534), "the small size fits without scrolling");
    }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, MouseAndKeyboardReachTheKeyQueue) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = UIWindowView();
        Click(view, QPoint(132, 412));
        auto keys = TakeKeys();
        CHECK_THAT((keys == std::vector<std::pair<int, int>>{{5, 1}, {5, 0}}),
                   "key 5 pressed and released, got " << keys.size() << " events");
        CHECK_THAT(view->KeyState(6) == 1, "key 5 hovered after the release");
        const QRect five = view->KeyRect(6);
        const QImage composed = view->Composed(), clean = view->Clean();
        const QPoint c = five.center();
        CHECK_THAT(composed.pixel(c) == uiskin::ScalePixel(clean.pixel(c), 307), "hovered key lighter (1.2)");

        Click(view, QPoint(10, 10));
        CHECK_THAT(TakeKeys().empty(), "a click outside every key sends nothing");

        Key(view, Qt::Key_Up, Qt::NoModifier);
        keys = TakeKeys();
        CHECK_THAT((keys == std::vector<std::pair<int, int>>{{23, 1}, {23, 0}}), "Up sends key 23");
        Key(view, Qt::Key_Up, Qt::ShiftModifier);
        CHECK_THAT(TakeKeys().empty(), "Shift+Up sends nothing");
        Key(view, Qt::Key_F10, Qt::NoModifier);
        keys = TakeKeys();
        CHECK_THAT((keys == std::vector<std::pair<int, int>>{{29, 1}, {29, 0}}), "F10 sends key 29, the select key");
        Key(view, Qt::Key_5, Qt::KeypadModifier, "5");
        keys = TakeKeys();
        CHECK_THAT((keys == std::vector<std::pair<int, int>>{{5, 1}, {5, 0}}), "keypad 5 sends key 5");
        auto chars = TakeChars();
        CHECK_THAT((chars == std::vector<std::pair<int, int>>{{0xA035, 1}, {0xA035, 0}}), "keypad 5 types 0xA035");
        Key(view, Qt::Key_A, Qt::NoModifier, "a");
        chars = TakeChars();
        CHECK_THAT((chars == std::vector<std::pair<int, int>>{{0xA061, 1}, {0xA061, 0}}), "a types 0xA061");
        CHECK_THAT(TakeKeys().empty(), "a is no key");

        // One wheel notch up presses and releases key 1, one down key 2.
        for (const int delta : {120, -120}) {
            QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
        keys = TakeKeys();
        CHECK_THAT((keys == std::vector<std::pair<int, int>>{{1, 1}, {1, 0}, {2, 1}, {2, 0}}), "wheel keys 1 and 2");

        // The status window shows beside the frame and hides again.
        view->ToggleStatusWindow();
        CHECK_THAT(view->Status()->isVisible(), "status window shown");
        CHECK_THAT(CUIApp_RegistryRead("StatusWindow", "") == "On", "StatusWindow On");
        view->ToggleStatusWindow();
        CHECK_THAT(!view->Status()->isVisible(), "status window hidden");
        CHECK_THAT(CUIApp_RegistryRead("StatusWindow", "") == "Off", "StatusWindow Off");
    }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, SettingsSheetApplyReportsTheNewSize) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = UIWindowView();
        // The proxy services set the record as the runtime mirrors it.
        OnRuntimeThread([] {
            UIProxySet("10.0.0.1");
            UIProxyEnabledSet(1);
        });
        SettingsSheet* sheet = view->Settings();
        QDialog* dialog = sheet->Build();
        dialog->show();
        CHECK_THAT(dialog->findChild<QCheckBox*>("useProxy")->isChecked(), "the proxy shows as used");
        CHECK_THAT(dialog->findChild<QLineEdit*>("address")->text() == "10.0.0.1", "proxy address");
        CHECK_THAT(dialog->findChild<QLineEdit*>("port")->text() == "8080", "port 8080 without a colon");
        // A label whose text marks a mnemonic with "&" has the field it names
        // as its buddy: the mnemonic shows underlined, not as an ampersand.
        int mnemonics = 0;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            const QString caption = label->text();
            const int amp = caption.indexOf('&');
            if (amp < 0 || caption.mid(amp, 2) == "&&") continue;
            ++mnemonics;
            CHECK_THAT(label->buddy() != nullptr, "label " << caption.toStdString() << " has no buddy");
        }
        CHECK_THAT(mnemonics == 2, "two labels with a mnemonic, got " << mnemonics);
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == "&Address:")
                CHECK_THAT(label->buddy() == dialog->findChild<QLineEdit*>("address"), "Address names its field");
            if (label->text() == "&Port:")
                CHECK_THAT(label->buddy() == dialog->findChild<QLineEdit*>("port"), "Port names its field");
        }
        {
            std::lock_guard<std::mutex> lock(g_bridge->lock);
            g_bridge->queued.clear();
        }
        dialog->findChild<QRadioButton*>("sizeLarge")->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
        CHECK_THAT(view->size() == QSize(524, 1068), "laid out large");
        const QRect frame = UIWindowFrame()->frameGeometry();
        int sizes = 0;
        {
            std::lock_guard<std::mutex> lock(g_bridge->lock);
            for (const auto& q : g_bridge->queued) {
                const auto* p = dynamic_cast<const SimPropertyRecord*>(q.record.get());
                if (p && p->name == kPropertyWindowSize) {
                    ++sizes;
                    CHECK_THAT(p->size.width == frame.width() && p->size.height == frame.height(),
                               "reported size " << p->size.width << "x" << p->size.height);
                }
            }
        }
        CHECK_THAT(sizes == 1, "one device.window.size report, got " << sizes);
        CHECK_THAT(CUIApp_RegistryRead("ScaleMultX_str", "") == "1.000000", "scale stored");

        // The MIDP page sets the runtime's paint delay and shows it.
        auto* delay = dialog->findChild<QSlider*>("paintDelay");
        delay->setValue(40);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
        CHECK_THAT(SimPaintDelayGet() == 40, "runtime paint delay " << SimPaintDelayGet());
        SimPaintDelaySet(7);
        sheet->LoadPages();
        CHECK_THAT(delay->value() == 7, "the page shows the runtime's delay, got " << delay->value());
        dialog->close();
    }),
                ::testing::ExitedWithCode(0), "");
}

// ---- The language of the settings sheet ----

// Answers the next modal message box with its default button; `answered`
// is set then.
void AnswerTheMessageBox(bool* answered) {
    QTimer::singleShot(0, [answered] {
        auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return AnswerTheMessageBox(answered);
        *answered = true;
        box->accept();
    });
}

std::uint16_t PhoneLanguage(KavoNOS_RPCMsg*) { return text_current_language; }

// The language chosen on the settings sheet's General page and applied is
// stored with a warning that it takes effect at the next start; this start
// keeps its language. At the next start the phone takes it as from
// -language: "language_id" is 36, the phone's language is American Spanish
// and the registered idle screen's soft key reads "Menú".
TEST_F(WindowTest, TheLanguageChosenInTheSettingsIsThePhonesAtTheNextStart) {
    EXPECT_EXIT(PowerOnChild([] {
        SettingsSheet* sheet = UIWindowView()->Settings();
        QDialog* dialog = sheet->Build();
        dialog->show();
        auto* combo = dialog->findChild<QComboBox*>("language");
        CHECK_THAT(combo->currentText() == "American_English", "the sheet shows " << combo->currentText().toStdString());
        const int spanish = combo->findText("American_Spanish");
        CHECK_THAT(spanish >= 0, "American_Spanish is offered");
        combo->setCurrentIndex(spanish);
        bool warned = false;
        AnswerTheMessageBox(&warned);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
        CHECK_THAT(warned, "the warning that the language takes effect at the next start");
        CHECK_THAT(CUIApp_RegistryRead("language", "") == "American_Spanish",
                   "stored " << CUIApp_RegistryRead("language", ""));
        std::int32_t id = 0;
        CHECK_THAT(SimPropertyGetInt("language_id", &id) == 0 && id == 35, "this start keeps language_id 35, got " << id);
        dialog->close();
    }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(PowerOnChild([] {
        std::int32_t id = 0;
        CHECK_THAT(SimPropertyGetInt("language_id", &id) == 0 && id == 36, "language_id 36, got " << id);
        PhoneView* view = UIWindowView();
        CHECK_THAT(view->Settings()->Build()->findChild<QComboBox*>("language")->currentText() == "American_Spanish",
                   "the sheet shows the stored language");
        UIFrameReaderSet(nullptr);
        UIKeySinkSet(nullptr, nullptr);
        CHECK_THAT(PumpUntil(Running), "state 2 within a minute");
        CHECK_THAT(InPhone(PhoneLanguage) == 36, "the phone's language " << InPhone(PhoneLanguage));
        CHECK_THAT(PumpUntil([] { return kavo_kxp_register(16) == 0x0007; }), "the boot switches both lights on");
        CHECK_THAT(UiAtRest(), "the UI task comes to rest on the idle screen");
        const std::string mismatch = LcdBecomes(view, "idle_registered_spanish");
        CHECK_THAT(mismatch.empty(), "the registered idle screen in Spanish: " << mismatch);
    }, true),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, StatusItemsTitleAndASingleShutdown) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = UIWindowView();
        StatusWin* status = view->Status();
        TestFrame frame = MakeFrame();
        bool running = g_bridge->WaitStates(1);
        OnRuntimeThread([&] {
            UIDisplayInit(128, 128);
            UIDisplayFrame(&frame, 2.0f);
            UIStatusItemUpdate(13, 2048);
        });
        CHECK_THAT(running, "the simulation thread reported state 2");
        QCoreApplication::processEvents();
        CHECK_THAT(status->ItemText(1) == "Backlight: On", "backlight item: " << status->ItemText(1));
        status->Refresh();
        CHECK_THAT(status->ItemText(13) == "Used: 2048", "status item: " << status->ItemText(13));

        // The pass asked for device information: the command thread hands
        // the window's record to the phone's UI task.
        const auto record = reinterpret_cast<SimWord>(status->DeviceRecord());
        const auto requested = [record] {
            for (const UiEventRecord& e : UiEventsPosted())
                if (e.word == 0xDB56 && e.args[0] == record) return true;
            return false;
        };
        for (int round = 0; round < 20 && !requested(); ++round) CCommManager_ProcessPending(50);
        CHECK_THAT(requested(), "device information requested for the status block");
        // The phone fills words 0..4 and sets the ready flag last.
        OnRuntimeThread([record] {
            auto* words = reinterpret_cast<std::int32_t*>(record);
            words[3] = 4096;
            words[4] = 512;
            std::atomic_ref<std::int32_t>(words[12]).store(1, std::memory_order_release);
            UIStatusItemUpdate(13, 3000);
        });
        status->Refresh();
        CHECK_THAT(status->ItemText(8) == "Used by Applications: 4096", "item 8: " << status->ItemText(8));
        CHECK_THAT(status->ItemText(9) == "Used by Games: 512", "item 9: " << status->ItemText(9));
        CHECK_THAT(status->ItemText(13) == "Used: 3000", "item 13: " << status->ItemText(13));
        // Unanswered, the refresher waits a few passes, then shows the
        // window's own values anyway.
        OnRuntimeThread([] { UIStatusItemUpdate(13, 1000); });
        status->Refresh();
        CHECK_THAT(status->ItemText(13) == "Used: 3000", "waits for the answer: " << status->ItemText(13));
        for (int pass = 0; pass < 4; ++pass) status->Refresh();
        CHECK_THAT(status->ItemText(13) == "Used: 1000", "not waiting for ever: " << status->ItemText(13));
        CHECK_THAT(status->ItemText(8) == "Used by Applications: 4096", "item 8 kept: " << status->ItemText(8));
        status->SetItemText(99, "x");  // ids without a row change nothing

        // The host's instance id, from the host's thread, prefixes the title.
        CHECK_THAT(OnHostThreadPumping([] { UIInstanceIdSet(12); }), "instance id set returns");
        CHECK_THAT(UIWindowFrame()->windowTitle() == "(12) Velto R740 SDK",
                   "title " << UIWindowFrame()->windowTitle().toStdString());

        // Closing twice shuts the simulation down once.
        view->Close();
        view->Close();
    }),
                ::testing::ExitedWithCode(0), "");
}

// The phone's display path in the booted emulator: the loading text gives
// way to the phone's first screen once the UI task has flushed it; the boot
// switches the lights on, so a flush of the graphics library's screen
// buffer shows the 12-bit picture at full light; the light ports switch the
// display light off and on again; a refresh of the colour LCD simulation
// shows its RGB 3:3:2 rendering; a key of the matrix reaches the phone's
// keyboard interrupt.
TEST_F(WindowTest, PhoneDisplayAndKeyboardMatrix) {
    EXPECT_EXIT(PowerOnChild([] {
        UIFrameReaderSet(nullptr);
        PhoneView* view = UIWindowView();
        CHECK_THAT(PumpUntil(Running), "state 2 within a minute");
        CHECK_THAT(PumpUntil([&] { return UiFlushes() >= 1 && !AllBlack(LcdShown(view)); }),
                   "the LCD shows the phone's first screen, not the loading text");
        CHECK_THAT(UiAtRest(), "the UI task comes to rest");
        // The phone registers meanwhile and shows the network on its idle
        // screen, and the card's information redraws the network's name:
        // the pictures below are drawn once both have, so that no redraw of
        // the idle screen comes between them and the LCD.
        const std::string registered = LcdBecomes(view, "idle_registered");
        CHECK_THAT(registered.empty(), "the registered idle screen: " << registered);
        CHECK_THAT(StartUpDrawn(), "the card's information shown on the idle screen, the UI task at rest");
        CHECK_THAT(PumpUntil([] { return kavo_kxp_register(16) == 0x0007; }), "the boot switches both lights on");

        const unsigned long asserts = host::assert_report_count();
        // The light steps show the picture the flush left in the graphics
        // library's buffer. The phone redraws a name line of its idle screen
        // into that buffer at a time of its own (when the network's or the
        // card's names come in) and flushes it over the picture: a round of
        // the steps that a flush of the UI task came between is run again,
        // from the picture at full light.
        std::string mismatch;
        for (int round = 0; round < 3; ++round) {
            if (round > 0) {
                std::fprintf(stderr, "the UI task flushed during the light steps (last drawn %s): again\n",
                             UiLastDrawn().c_str());
                CHECK_THAT(kavo_input_port_set(KbdLightHandle, 100), "KBD_LIGHT_PORT written");
                CHECK_THAT(kavo_input_port_set(LcdLightHandle, 100), "LCD_LIGHT_PORT written");
                CHECK_THAT(PumpUntil([] { return kavo_kxp_register(16) == 0x0007; }), "both lights on again");
            }
            const unsigned long flushes = UiFlushes();
            const auto shows = [&](const char* golden, const char* step) {
                if (!mismatch.empty()) return;
                const std::string m = LcdBecomesUnless(view, golden, [&] { return UiFlushes() != flushes; });
                if (!m.empty()) mismatch = std::string(step) + ": " + m;
            };
            CHECK_THAT(InPhone(DrawAndFlush) == 1, "the flush routine ran");
            shows("lcd_picture_12bit_lit", "flush at full light");

            // Keyboard light off, then the display light: the supply goes off.
            CHECK_THAT(kavo_input_port_set(KbdLightHandle, 0), "KBD_LIGHT_PORT written");
            CHECK_THAT(kavo_input_port_set(LcdLightHandle, 0), "LCD_LIGHT_PORT written");
            shows("lcd_picture_12bit", "lights off");
            CHECK_THAT(PumpUntil([] {
                           return (kavo_kxp_register(16) & 0x0004) == 0 && (kavo_kxp_register(11) & 0x0020) == 0;
                       }),
                       "the light supply is off: registers 16 and 11 read " << kavo_kxp_register(16) << ", "
                                                                           << kavo_kxp_register(11));

            // 1 on the display light's port means half the light: level 7.
            CHECK_THAT(kavo_input_port_set(LcdLightHandle, 1), "LCD_LIGHT_PORT written");
            shows("lcd_picture_12bit_lit", "display light at 1");
            // The light comes on before the driver has written the level, so
            // the level is waited for.
            CHECK_THAT(PumpUntil([] { return (kavo_kxp_register(15) & 0x000F) == 8; }),
                       "register 15 bits 0..3 read " << (kavo_kxp_register(15) & 0xF));

            CHECK_THAT(kavo_input_port_set(LcdLightHandle, 0), "LCD_LIGHT_PORT written");
            shows("lcd_picture_12bit", "display light off again");
            if (UiFlushes() == flushes) break;
            mismatch.clear();
        }
        CHECK_THAT(mismatch.empty(), mismatch);
        CHECK_THAT(InPhone(DetectRenderRefresh) == 1, "the refresh routine ran");
        mismatch = LcdBecomes(view, "lcd_picture_8bit");
        CHECK_THAT(mismatch.empty(), "refresh: " << mismatch);
        CHECK_THAT(host::assert_report_count() == asserts,
                   host::assert_report_count() - asserts << " assertions on the display path");

        CHECK_THAT(InPhone(InstallKeyHandler) == 1, "handler installed");
        const unsigned before = kbd_keypad_interrupts();
        CHECK_THAT(kavo_input_port_set(SimulatorKeyHandle[2][3], 1), "Col2Row3 written");
        CHECK_THAT(PumpUntil([before] { return kbd_keypad_interrupts() >= before + 1; }), "the keyboard interrupt ran");
        CHECK_THAT(InPhone(Nothing) == 1, "the phone runs on");
        CHECK_THAT(kbd_keypad_interrupts() == before + 1, "source 1037 raised once, ran " << kbd_keypad_interrupts() - before);
        // Column 2, row 3: scan code 1 + 5 x 2 + 3; the handler acknowledged the key status.
        const std::uint16_t scanned = InPhone(ScanKeys);
        CHECK_THAT(scanned == 14, "the scan gives " << std::hex << scanned);
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// ---- PC keys and the held phone keys ----

// One thing the user does: a PC key pressed or released (with its native
// scan code; 0 when the platform gives none), the window losing the focus,
// or the mouse button pressed or released at a point.
struct Act {
    enum Kind { kPress, kRelease, kFocusOut, kMouseDown, kMouseUp } kind;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    quint32 scanCode = 0;
    QString text;
    QPoint at;
};

void Do(PhoneView* view, const Act& a) {
    switch (a.kind) {
    case Act::kPress:
    case Act::kRelease: {
        QKeyEvent event(a.kind == Act::kPress ? QEvent::KeyPress : QEvent::KeyRelease, a.key, a.modifiers,
                        a.scanCode, 0, 0, a.text);
        QApplication::sendEvent(view, &event);
        break;
    }
    case Act::kFocusOut: {
        QFocusEvent event(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(view, &event);
        break;
    }
    case Act::kMouseDown:
    case Act::kMouseUp: {
        const bool down = a.kind == Act::kMouseDown;
        QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, a.at, view->mapToGlobal(a.at),
                          Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
        break;
    }
    }
}

Act Press(int key, quint32 scan, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString()) {
    return {Act::kPress, key, m, scan, text, {}};
}
Act Release(int key, quint32 scan, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString()) {
    return {Act::kRelease, key, m, scan, text, {}};
}
const Act kFocusOut{Act::kFocusOut, 0, Qt::NoModifier, 0, QString(), QPoint()};
const QPoint kFiveAt(132, 412);  // the digit 5 key in the small size

// Whether every phone key that was pressed has been released: for each key
// id the presses and releases alternate and end with a release, and no key
// of the skin shows pressed.
std::string HeldAfter(PhoneView* view, const std::vector<std::pair<int, int>>& keys) {
    std::ostringstream held;
    std::map<int, int> last;
    for (const auto& [key, pressed] : keys) last[key] = pressed;
    for (const auto& [key, pressed] : last)
        if (pressed) held << " key " << key << " left pressed;";
    for (int i = 0; i < uiskin::kKeyCount; ++i)
        if (view->KeyState(i) >= 2) held << " region " << i << " shows pressed (state " << view->KeyState(i) << ");";
    return held.str();
}

TEST_F(WindowTest, HeldKeysAreReleasedByScanCodeAndOnFocusLoss) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = UIWindowView();
        const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
        const struct {
            const char* what;
            std::vector<Act> acts;
            std::vector<std::pair<int, int>> keys;  // queued: key id, pressed
        } cases[] = {
            {"keypad 1 pressed as KP_1, released as KP_End (NumLock changed)",
             {Press(Qt::Key_1, 87, keypad, "1"), Release(Qt::Key_End, 87, keypad)},
             {{1, 1}, {1, 0}}},
            {"Up released while Shift is held",
             {Press(Qt::Key_Up, 111), Release(Qt::Key_Up, 111, Qt::ShiftModifier)},
             {{23, 1}, {23, 0}}},
            {"an auto-repeated press, then one release",
             {Press(Qt::Key_Down, 116), Press(Qt::Key_Down, 116), Release(Qt::Key_Down, 116)},
             {{24, 1}, {24, 1}, {24, 0}}},
            {"keypad 5 held while the window loses the focus; its late release",
             {Press(Qt::Key_5, 84, keypad, "5"), kFocusOut, Release(Qt::Key_5, 84, keypad, "5")},
             {{5, 1}, {5, 0}}},
            {"two keys held while the focus goes",
             {Press(Qt::Key_Left, 113), Press(Qt::Key_Asterisk, 63, keypad, "*"), kFocusOut},
             {{27, 1}, {12, 1}, {27, 0}, {12, 0}}},
            {"a key held with the mouse while the focus goes",
             {{Act::kMouseDown, 0, {}, 0, {}, kFiveAt}, kFocusOut, {Act::kMouseUp, 0, {}, 0, {}, kFiveAt}},
             {{5, 1}, {5, 0}}},
            {"after its release the key takes clicks again",
             {Press(Qt::Key_5, 84, keypad, "5"), Release(Qt::Key_Clear, 84, keypad),
              {Act::kMouseDown, 0, {}, 0, {}, kFiveAt}, {Act::kMouseUp, 0, {}, 0, {}, kFiveAt}},
             {{5, 1}, {5, 0}, {5, 1}, {5, 0}}},
            {"without scan codes the key's symbol matches",
             {Press(Qt::Key_Right, 0), Release(Qt::Key_Right, 0)},
             {{28, 1}, {28, 0}}},
        };
        for (const auto& c : cases) {
            TakeKeys();
            for (const Act& a : c.acts) Do(view, a);
            const auto keys = TakeKeys();
            CHECK_THAT(keys == c.keys, c.what << ": " << keys.size() << " key events, " << c.keys.size() << " expected");
            const std::string held = HeldAfter(view, keys);
            CHECK_THAT(held.empty(), c.what << ":" << held);
            // Move the mouse away: the next case starts with no key hovered.
            Click(view, QPoint(10, 10));
        }
        TakeChars();
    }),
                ::testing::ExitedWithCode(0), "");
}

// ---- Help ----

std::mutex g_openedLock;
std::vector<std::string> g_opened;
bool RecordOpen(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_openedLock);
    g_opened.push_back(path);
    return true;
}

// The window's menu item `itemText` of the menu `menuText`.
QAction* MenuAction(const char* menuText, const char* itemText) {
    for (QAction* menu : UIWindowFrame()->menuBar()->actions()) {
        if (menu->text() != menuText || !menu->menu()) continue;
        for (QAction* item : menu->menu()->actions())
            if (item->text() == itemText) return item;
    }
    return nullptr;
}

QAction* HelpAction(const char* text) { return MenuAction("&Help", text); }

// The user guide and the release notes are in the run folder's doc folder;
// the Help menu asks the desktop to open them, and says so when one is
// missing.
TEST_F(WindowTest, HelpOpensTheDocumentsOfTheRunFolder) {
    EXPECT_EXIT(
        {
            ::setenv("R740_HOME", R740_RUN_DIR, 1);
            CUIApp_SetDocumentOpener(RecordOpen);
            PowerOnChild([] {
                const struct {
                    const char* item;
                    const char* file;
                } docs[] = {{"&Release Notes", kUIAppReleaseNotes}, {"&User Guide", kUIAppUserGuide}};
                for (const auto& d : docs) {
                    const std::string path = std::string(R740_RUN_DIR) + "/" + d.file;
                    std::error_code ec;
                    CHECK_THAT(std::filesystem::file_size(path, ec) > 1000 && !ec, path << " is in the run folder");
                    QAction* action = HelpAction(d.item);
                    CHECK_THAT(action != nullptr, "Help > " << d.item);
                    if (!action) continue;
                    action->trigger();
                    std::lock_guard<std::mutex> lock(g_openedLock);
                    CHECK_THAT(g_opened.size() == 1 && std::filesystem::equivalent(g_opened[0], path, ec),
                               d.item << " asks the desktop to open " << path << ", asked "
                                      << (g_opened.empty() ? std::string("nothing") : g_opened.back()));
                    g_opened.clear();
                }
                CHECK_THAT(!UIWindowFrame()->findChild<QMessageBox*>("documentMissing"), "no message");

                // Installed elsewhere, without the documents: a message, and
                // the desktop is not asked.
                const std::string empty = std::string(std::getenv("R740_TEST_SCRATCH")) + "/no-docs";
                std::filesystem::create_directories(empty);
                host::registry_write(kUIAppInstallKey, "home", empty);
                HelpAction("&User Guide")->trigger();
                auto* box = UIWindowFrame()->findChild<QMessageBox*>("documentMissing");
                CHECK_THAT(box && box->isVisible(), "a message says that the guide is missing");
                if (box) {
                    CHECK_THAT(box->text().toStdString().find(empty + "/" + kUIAppUserGuide) != std::string::npos,
                               "the message names the file: " << box->text().toStdString());
                    box->close();
                }
                std::lock_guard<std::mutex> lock(g_openedLock);
                CHECK_THAT(g_opened.empty(), "the desktop was asked to open " << g_opened.size() << " files");
            });
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Characters of the PC keyboard in the booted phone ----


// Once the phone has registered, the window's idle screen shows the
// network's name, "Test Network", and the signal's bars of level 5. "7" and
// "a" typed on the PC keyboard on the idle screen then open the number entry
// showing "7a": the window sends 0xA000 plus the character, and the idle
// editor takes the character. Two characters open the dial panel over it
// ("Call", "Cancel"); a third still reaches the editor under it.
TEST_F(WindowTest, TheIdleScreenShowsTheNetworkAndPcCharactersTypedOnItShowAsThemselves) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = RegisteredIdleScreen();
        Key(view, Qt::Key_7, Qt::NoModifier, "7");
        Key(view, Qt::Key_A, Qt::NoModifier, "a");
        std::string mismatch = LcdBecomes(view, "idle_typed_7a");
        CHECK_THAT(mismatch.empty(), "7a on the idle screen: " << mismatch);
        Key(view, Qt::Key_8, Qt::NoModifier, "8");
        mismatch = LcdBecomes(view, "idle_typed_7a8");
        CHECK_THAT(mismatch.empty(), "7a8 under the dial panel: " << mismatch);
        const std::string held = HeldAfter(view, {});
        CHECK_THAT(held.empty(), "after typing:" << held);
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// ---- A page opened from the navigate dialog ----

// Answers the next modal navigate dialog as the user does: types `text`
// into its URL field, key by key, and clicks OK. `answered` is set then.
void TypeIntoTheNavigateDialog(const QString& text, bool* answered) {
    QTimer::singleShot(0, [text, answered] {
        auto* dialog = dynamic_cast<NavigateDialog*>(QApplication::activeModalWidget());
        if (!dialog) return TypeIntoTheNavigateDialog(text, answered);
        QLineEdit* field = dialog->Combo()->lineEdit();
        for (const QChar c : text) Key(field, 0, Qt::NoModifier, QString(c));
        *answered = field->text() == text;
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

bool ServerLogged(const std::string& log, const std::string& line) {
    std::ifstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l == line) return true;
    return false;
}

// The booted phone on its registered idle screen; File > Open..., the URL
// of a page of a server on 127.0.0.1 typed and OK: the server is asked for
// the page and its picture, and the window's LCD shows the page as the
// browser draws it for the Java host (coreBrowser's golden page.png; the
// light is fully on, so the window shows each component times 17).
TEST_F(WindowTest, APageOpenedFromTheNavigateDialogShowsOnTheLcd) {
    EXPECT_EXIT(
        {
            const PageSite site = PageSiteStart(R740_PAGE_SERVER, R740_PBMTOWBMP);
            if (site.base.empty()) {
                g_failures.push_back("the page server did not start");
                FinishChild();
            }
            PowerOnChild([site] {
                PhoneView* view = RegisteredIdleScreen();

                const std::string url = site.base + "page.html";
                QAction* open = MenuAction("&File", "&Open...");
                CHECK_THAT(open != nullptr, "File > Open...");
                if (!open) return;
                bool answered = false;
                TypeIntoTheNavigateDialog(QString::fromStdString(url), &answered);
                open->trigger();
                CHECK_THAT(answered, "the URL typed into the dialog");
                CHECK_THAT(std::string(SimLastLoadedUrl()) == url, "the runtime loads " << url << ", loaded "
                                                                                        << SimLastLoadedUrl());
                CHECK_THAT(PumpUntil([&] { return ServerLogged(site.log, "GET /page.html"); }),
                           "the server logged GET /page.html");
                CHECK_THAT(PumpUntil([&] { return ServerLogged(site.log, "GET /pic.wbmp"); }),
                           "the server logged GET /pic.wbmp");
                const std::string page = LcdBecomes(view, "page", R740_BROWSER_GOLDEN_DIR);
                CHECK_THAT(page.empty(), "the page on the LCD: " << page);
            }, true);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- The PIN entry ----


// A home of the phone's files of the test's own: the run folder's files
// linked, the card's data a copy in which the MF shows CHV1 enabled (bit 8
// of its file characteristics clear). "" when the run folder's card shows it
// enabled already or has no MF.
std::string PinCardHome() {
    namespace fs = std::filesystem;
    const fs::path home = fs::path(std::getenv("R740_TEST_SCRATCH")) / "pin-card-home";
    std::error_code ec;
    fs::create_directories(home, ec);
    for (const auto& entry : fs::directory_iterator(R740_RUN_DIR, ec)) {
        if (entry.path().filename() == "sim_data.txt") continue;
        fs::create_symlink(entry.path(), home / entry.path().filename(), ec);
    }
    std::ifstream in(std::string(R740_RUN_DIR) + "/sim_data.txt");
    std::ostringstream out;
    bool enabled = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("3F00,", 0) == 0 && line.size() >= 7) {
            const unsigned characteristics = std::stoul(line.substr(5, 2), nullptr, 16);
            if (characteristics & 0x80) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", characteristics & 0x7F);
                line.replace(5, 2, hex);
                enabled = true;
            }
        }
        out << line << "\n";
    }
    if (!enabled) return "";
    std::ofstream(home / "sim_data.txt", std::ios::binary) << out.str();
    return home.string();
}

// A home of the phone's files of the test's own without the card's files.
std::string NoCardHome() {
    namespace fs = std::filesystem;
    const fs::path home = fs::path(std::getenv("R740_TEST_SCRATCH")) / "no-card-home";
    std::error_code ec;
    fs::create_directories(home, ec);
    for (const auto& entry : fs::directory_iterator(R740_RUN_DIR, ec)) {
        const auto name = entry.path().filename();
        if (name == "sim_data.txt" || name == "sim_file.txt") continue;
        fs::create_symlink(entry.path(), home / name, ec);
    }
    return home.string();
}

// The booted phone without the card's files: the card is not inserted, it
// gives no answer to reset, the link layer gives up after its silent tries
// and the SIM server takes the card as disconnected (state 5); the phone
// goes on starting and comes to rest.
TEST_F(WindowTest, WithoutTheCardsFilesThePhoneStartsWithoutACard) {
    const std::string home = NoCardHome();
    EXPECT_EXIT(PowerOnChild([] {
        UIFrameReaderSet(nullptr);
        UIKeySinkSet(nullptr, nullptr);
        CHECK_THAT(PumpUntil(Running), "state 2 within a minute");
        CHECK_THAT(PumpUntil([] { return InPhone(PhoneSimServerState) == 5; }),
                   "the SIM server takes the card as not inserted, state " << InPhone(PhoneSimServerState));
        CHECK_THAT(UiAtRest(), "the UI task comes to rest");
    }, true, home),
                ::testing::ExitedWithCode(0), "");
}

// ---- A call dialled on the keypad ----

constexpr std::uint8_t kCallCreateInitiatedInd = 0x53, kCallAlertingInd = 0x02, kCallConnectedInd = 0x03,
                       kCallIncomingInd = 0x05, kCallReleaseInd = 0x0A;

std::string Bytes(const std::vector<std::uint8_t>& b) {
    std::ostringstream out;
    for (std::uint8_t x : b) out << " " << std::hex << static_cast<int>(x);
    return out.str();
}

// The red key: a short press of the power key, pressed and released at
// once; true when the phone has seen it released (a digit then opens the
// number entry again).
bool RedKey() {
    const unsigned releases = kbd_power_key_releases();
    if (!kavo_input_port_set(KavoPowerKeyHandle, 1) || !kavo_input_port_set(KavoPowerKeyHandle, 0)) return false;
    return PumpUntil([releases] { return kbd_power_key_releases() > releases; });
}

// The release indications of these calls heard from the `from`th on.
bool ReleasedAll(std::vector<std::uint8_t> calls, std::size_t from) {
    return PumpUntil([&] {
        const auto heard = InCallHeard();
        for (std::uint8_t call : calls) {
            bool released = false;
            for (std::size_t i = from; i < heard.size() && !released; ++i)
                released = heard[i].size() > 2 && heard[i][1] == kCallReleaseInd && heard[i][2] == call;
            if (!released) return false;
        }
        return true;
    });
}

// The booted phone on its registered idle screen with the default card and
// the simulated network, as a user makes and takes calls:
//   - "0123" typed on the keyboard matrix shows the dial panel; its "Cancel"
//     (the right soft key) empties the number, typed again; the call key
//     (0xE005) dials it: the call server's CALL_CREATE_INITIATED_IND (mode
//     5, the number), and the outgoing call screen shows the call being set
//     up.
//   - The network's keys 12 (alerting) and 11 (connected) connect the call:
//     the in-call screen with the number and "Connected"; its options'
//     "Main menu" shows the phone's menu, which the right soft key leaves.
//   - Key 10 brings a waiting call: its caller's name under the call and
//     the right soft key's "Answer"; '2' and the call key answer it, the
//     first call held: two lines, each with its call's state graphic.
//   - A short press of the power key, the red key, ends the active call
//     (CALL_RELEASE_IND with cause 0x85): the call server retrieves the held
//     call, which shows alone; the red key again ends it, and the idle
//     screen shows again.
//   - Key 10 on the idle screen: the incoming call rings with the network
//     caller table's identity; the call key answers it (the in-call screen
//     of the connected call), the red key ends it and the idle screen shows
//     again and takes the keys.
TEST_F(WindowTest, ANumberTypedOnTheKeypadIsCalledConnectsAndTheRedKeyEndsTheCall) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = RegisteredIdleScreen();
        // The call server takes calls once the SIM has told it its fixed
        // dialling state, which may come after the network's name shows.
        CHECK_THAT(PumpUntil([] { return InPhone(CallServerReady) == 1; }), "the call server takes calls");
        const std::size_t before = InCallHeard().size();
        CHECK_THAT(TypeOnTheMatrix(view, "0123"), "0123 typed");
        std::string mismatch = LcdBecomes(view, "call_dial_panel");
        CHECK_THAT(mismatch.empty(), "the dial panel with 0123: " << mismatch);
        // "Cancel" (the right soft key) empties the number; typed again.
        CHECK_THAT(MatrixKey(view, 0xE004), "Cancel on the dial panel");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the number cancelled, the idle screen: " << mismatch);
        CHECK_THAT(TypeOnTheMatrix(view, "0123"), "0123 typed again");
        mismatch = LcdBecomes(view, "call_dial_panel");
        CHECK_THAT(mismatch.empty(), "the dial panel with 0123 again: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE005), "the call key pressed");
        const std::vector<std::uint8_t> initiated = InCallHears(kCallCreateInitiatedInd, before);
        const std::vector<std::uint8_t> number = {4, 0, '0', 0, '1', 0, '2', 0, '3'};
        CHECK_THAT(initiated.size() >= 4 + number.size() && initiated[3] == 5 &&
                       std::equal(number.begin(), number.end(), initiated.begin() + 4),
                   "CALL_CREATE_INITIATED_IND of mode 5 for 0123, heard" << Bytes(initiated));
        if (initiated.empty()) return;  // no call: the rest would only wait
        const std::uint8_t call = initiated.size() > 2 ? initiated[2] : 0;
        mismatch = LcdBecomes(view, "call_outgoing");
        CHECK_THAT(mismatch.empty(), "the call being set up: " << mismatch);

        CHECK_THAT(NetworkKey(12), "network key 12");
        CHECK_THAT(!InCallHears(kCallAlertingInd, before).empty(), "CALL_ALERTING_IND");
        CHECK_THAT(NetworkKey(11), "network key 11");
        CHECK_THAT(!InCallHears(kCallConnectedInd, before).empty(), "CALL_CONNECTED_IND");
        mismatch = LcdBecomes(view, "incall_connected");
        CHECK_THAT(mismatch.empty(), "the in-call screen of the connected call: " << mismatch);
        // Its options (the left soft key), "Main menu" the fourth: the
        // phone's menu during the call; the right soft key leaves it.
        CHECK_THAT(MatrixKey(view, 0xE003), "Options");
        mismatch = LcdBecomes(view, "incall_options");
        CHECK_THAT(mismatch.empty(), "the in-call options: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE008) && MatrixKey(view, 0xE008) && MatrixKey(view, 0xE008), "down to Main menu");
        CHECK_THAT(MatrixKey(view, 0xE003), "Main menu chosen");
        mismatch = LcdBecomes(view, "incall_main_menu");
        CHECK_THAT(mismatch.empty(), "the main menu during the call: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE004), "the menu left");
        mismatch = LcdBecomes(view, "incall_connected");
        CHECK_THAT(mismatch.empty(), "the in-call screen again: " << mismatch);

        // A waiting call, answered with 2 and the call key: the first call
        // held.
        const std::size_t connected = InCallHeard().size();
        CHECK_THAT(NetworkKey(10), "network key 10");
        const std::vector<std::uint8_t> waiting = InCallHears(kCallIncomingInd, connected);
        CHECK_THAT(waiting.size() > 2 && waiting[2] != call, "CALL_INCOMING_IND of a second call" << Bytes(waiting));
        if (waiting.size() <= 2) return;
        const std::uint8_t second = waiting[2];
        mismatch = LcdBecomes(view, "incall_waiting");
        CHECK_THAT(mismatch.empty(), "the waiting call shown: " << mismatch);
        CHECK_THAT(TypeOnTheMatrix(view, "2"), "2 typed");
        CHECK_THAT(MatrixKey(view, 0xE005), "the call key pressed");
        CHECK_THAT(PumpUntil([&] {
                       const auto heard = InCallHeard();
                       for (std::size_t i = connected; i < heard.size(); ++i)
                           if (heard[i].size() > 2 && heard[i][1] == kCallConnectedInd && heard[i][2] == second)
                               return true;
                       return false;
                   }),
                   "CALL_CONNECTED_IND of the second call");
        mismatch = LcdBecomes(view, "incall_two_lines_held");
        CHECK_THAT(mismatch.empty(), "two lines, the first call held: " << mismatch);
        // The red key ends the active call (the answered one); the call
        // server retrieves the held call, which shows alone, connected; the
        // red key again ends it.
        const std::size_t two = InCallHeard().size();
        CHECK_THAT(RedKey(), "the red key pressed and released");
        const std::vector<std::uint8_t> released = InCallHears(kCallReleaseInd, two);
        CHECK_THAT(released.size() >= 5 && released[2] == second && released[3] == 0x85,
                   "CALL_RELEASE_IND of the answered call with cause 0x85" << Bytes(released));
        mismatch = LcdBecomes(view, "incall_retrieved");
        CHECK_THAT(mismatch.empty(), "the first call alone, retrieved: " << mismatch);
        const std::size_t one = InCallHeard().size();
        CHECK_THAT(RedKey(), "the red key pressed and released again");
        CHECK_THAT(ReleasedAll({call}, one), "the held call released");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the calls ended, the idle screen: " << mismatch);

        // An incoming call on the idle screen, answered and ended.
        const std::size_t idle = InCallHeard().size();
        CHECK_THAT(NetworkKey(10), "network key 10 on the idle screen");
        const std::vector<std::uint8_t> incoming = InCallHears(kCallIncomingInd, idle);
        CHECK_THAT(incoming.size() > 2, "CALL_INCOMING_IND" << Bytes(incoming));
        if (incoming.size() <= 2) return;
        mismatch = LcdBecomes(view, "call_incoming");
        CHECK_THAT(mismatch.empty(), "the incoming call rings with the caller's identity: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE005), "the call key answers");
        CHECK_THAT(!InCallHears(kCallConnectedInd, idle).empty(), "CALL_CONNECTED_IND of the incoming call");
        mismatch = LcdBecomes(view, "call_incoming_connected");
        CHECK_THAT(mismatch.empty(), "the answered call on the in-call screen: " << mismatch);
        const std::size_t answered = InCallHeard().size();
        CHECK_THAT(RedKey(), "the red key pressed and released");
        CHECK_THAT(ReleasedAll({incoming[2]}, answered), "the incoming call released");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the call ended, the idle screen: " << mismatch);
        CHECK_THAT(TypeOnTheMatrix(view, "5"), "5 typed after the call");
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// ---- The security codes at power-on ----

// Runs `call` on the UI task (the runner put into its start table before
// the boot); false when it did not run within the wait.
bool OnUi(std::function<void()> call) {
    jvm_ui_runner::UiCall* c = jvm_ui_runner::Post(std::move(call));
    if (!c || !PumpUntil([c] { return jvm_ui_runner::Ran(c); })) return false;
    jvm_ui_runner::Free(c);
    return true;
}


// Whether the number query is editing, read on the UI task.
bool QueryShown() {
    bool open = false;
    return OnUi([&open] { open = query_driver::Open() != nullptr; }) && open;
}

// What the phone shows: the LCD becomes the golden. While new goldens are
// made (R740_EXPLORE set), a golden not there yet is the next picture that
// differs from the last one shown, written to /tmp/ss.
// While pictures are made: until the LCD has not changed for half a second.
void ExploreSettle(PhoneView* view) {
    UiAtRest();
    QImage seen = LcdShown(view);
    QElapsedTimer still;
    still.start();
    PumpUntil([&] {
        if (LcdShown(view) != seen) {
            seen = LcdShown(view);
            still.restart();
        }
        return still.elapsed() > 500;
    });
}

std::string Shows(PhoneView* view, const std::string& name) {
    static QImage last;
    if (std::getenv("R740_EXPLORE") && !std::filesystem::exists(std::string(R740_GOLDEN_DIR) + "/" + name + ".png")) {
        PumpUntil([view] { return LcdShown(view) != last; });
        ExploreSettle(view);
        last = LcdShown(view);
        last.save(QString::fromStdString("/tmp/ss/" + name + ".png"));
        return "";
    }
    const std::string mismatch = LcdBecomes(view, name);
    last = LcdShown(view);
    return mismatch;
}

// As Shows, for a note: the golden is the LCD's note area.
std::string ShowsNote(PhoneView* view, const std::string& name) {
    if (std::getenv("R740_EXPLORE") && !std::filesystem::exists(std::string(R740_GOLDEN_DIR) + "/" + name + ".png")) {
        // Every picture of the next four seconds.
        QImage seen;
        int n = 0;
        QElapsedTimer t;
        t.start();
        PumpUntil([&] {
            if (LcdShown(view) != seen) {
                seen = LcdShown(view);
                seen.copy(0, 20, 128, 80).save(QString::fromStdString("/tmp/ss/" + name + "." + std::to_string(n) + ".png"));
                seen.save(QString::fromStdString("/tmp/ss/" + name + "." + std::to_string(n++) + ".full.png"));
            }
            return t.elapsed() > 4000;
        });
        return "";
    }
    Waiting waiting("the LCD's note area to show " + name);
    PumpUntil([view, &name] { return GoldenMismatch(LcdNoteArea(view), name, false).empty(); });
    return GoldenMismatch(LcdNoteArea(view), name);
}

std::uint16_t KeypadDown(KavoNOS_RPCMsg*) { return kbd_keypad_down() ? 1 : 0; }

// Whether the call server told of the end of a call (released, terminated
// or cleared) from the `from`th indication on.
bool CallEnded(std::size_t from) {
    return PumpUntil([from] {
        const auto heard = InCallHeard();
        for (std::size_t i = from; i < heard.size(); ++i)
            if (heard[i].size() > 1 && (heard[i][1] == 0x04 || heard[i][1] == 0x09 || heard[i][1] == 0x0A)) return true;
        return false;
    });
}

constexpr std::uint16_t kLeftSoftKey = 0xE003, kRightSoftKey = 0xE004, kCallKey = 0xE005, kUp = 0xE007,
                        kDown = 0xE008;
// Rows of Settings: automatic redial and the PIN code request, reached by
// the up key from the first row (up wraps to the last rows); the network
// selection by the down key.
constexpr std::uint16_t kRedialRow = REDIAL_ITEM, kPinRequestRow = 80, kNetselectRow = NETSELECT_ITEM_MENU;

// The row the open menu's highlight is on (0 with no menu open).
std::uint16_t HighlightedRow() {
    std::uint16_t id = 0;
    OnUi([&] {
        const MENU_ELEMENT* current = MenuServer_current();
        if (MenuServer_open() && current && current->children)
            id = menu_child_id_at(current, MenuServer_focused_index());
    });
    return id;
}

// Menu, down to Settings, Settings entered, then steps of `step` until the
// highlight is on `row` (at most a round of Settings' rows); false when a
// key was not taken or the row was not reached.
bool ToSettingsRow(PhoneView* view, std::uint16_t step, std::uint16_t row) {
    bool ok = MatrixKey(view, kLeftSoftKey);
    for (int i = 0; i < 3; ++i) ok = ok && MatrixKey(view, kDown);
    ok = ok && MatrixKey(view, kLeftSoftKey);
    for (int i = 0; i < 40 && ok && HighlightedRow() != row; ++i) ok = MatrixKey(view, step);
    return ok && HighlightedRow() == row;
}

// "Back" `levels` times.
bool BackOut(PhoneView* view, int levels) {
    bool ok = true;
    for (int i = 0; i < levels; ++i) ok = ok && MatrixKey(view, kRightSoftKey);
    return ok;
}

// The code line of `id` (e.g. "0001" for CHV1) in the card's data as the
// card saves them: into sim_data.txt of the phone's working folder.
std::string SavedCode(const std::string& id) {
    std::ifstream in("sim_data.txt");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(id + ",", 0) == 0) return line;
    return "";
}

// The booted phone with the real SIM card server, the security server and
// a card whose CHV1 is enabled, as a user meets the PIN at power-on:
//   - the PIN entry (prompt "Enter PIN") opens at power-on;
//   - "112" and the send key set up an emergency call; once the network
//     releases it the entry is back and the idle editor holds nothing;
//     "0123" and the send key set up nothing;
//   - a wrong PIN: the refusal note and the entry again; two more make the
//     card block the PIN: the refusal, the PIN blocked note, the PUK entry;
//   - the PUK, the new PIN and its confirmation: the idle screen;
//   - there "**04*1234*4321*4321#" changes the PIN: its note; function key
//     8 saves the card, whose CHV1 is then "4321";
//   - Calls, Call timers: the counters of the line, each 00:00:00 (no call
//     was connected);
//   - Settings, the PIN code request (its value not known yet: the card
//     refused to tell it while the PIN was not given): the PIN, the list at
//     "On", "Off": the note, and the row's value "Off".
TEST_F(WindowTest, APinCardAsksForThePinAtPowerOnBlocksItAfterThreeWrongOnesAndTakesThePukAndAChange) {
    const std::string home = PinCardHome();
    ASSERT_FALSE(home.empty()) << "the run folder's card has CHV1 disabled";
    EXPECT_EXIT((jvm_ui_runner::Use("WindowTestRunner", 0x1E75), PowerOnChild([] {
        UIFrameReaderSet(nullptr);
        UIKeySinkSet(nullptr, nullptr);
        PhoneView* view = UIWindowView();
        CHECK_THAT(PumpUntil(Running), "state 2 within a minute");
        CHECK_THAT(PumpUntil([] { return kavo_kxp_register(16) == 0x0007; }), "the boot switches both lights on");
        CHECK_THAT(UiAtRest(), "the UI task comes to rest");
        CHECK_THAT(PumpUntil([] { return InPhone(PhoneSimServerState) == 3; }), "the SIM server waits for the PIN");
        std::string mismatch = Shows(view, "pin_entry");
        CHECK_THAT(mismatch.empty(), "the PIN entry at power-on: " << mismatch);

        // An emergency call from the entry.
        const std::size_t before = InCallHeard().size();
        CHECK_THAT(TypeOnTheMatrix(view, "112"), "112 typed");
        mismatch = Shows(view, "pin_entry_112");
        CHECK_THAT(mismatch.empty(), "112 in the entry: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE005), "the send key");
        const std::vector<std::uint8_t> initiated = InCallHears(kCallCreateInitiatedInd, before);
        const std::vector<std::uint8_t> number = {3, 0, '1', 0, '1', 0, '2'};
        CHECK_THAT(initiated.size() >= 4 + number.size() &&
                       std::equal(number.begin(), number.end(), initiated.begin() + 4),
                   "CALL_CREATE_INITIATED_IND for 112, heard" << Bytes(initiated));
        mismatch = Shows(view, "pin_112_call");
        CHECK_THAT(mismatch.empty(), "the emergency call being set up: " << mismatch);
        const std::size_t calling = InCallHeard().size();
        CHECK_THAT(NetworkKey(15), "network key 15 releases the call");
        CHECK_THAT(CallEnded(calling), "the call's end told");
        mismatch = Shows(view, "pin_entry");
        CHECK_THAT(mismatch.empty(), "the entry back after the call: " << mismatch);
        std::u16string typed = u"?";
        CHECK_THAT(OnUi([&typed] { typed = EditorApp_text(); }) && typed.empty(), "the idle editor holds nothing");

        const std::size_t no_call = InCallHeard().size();
        CHECK_THAT(TypeOnTheMatrix(view, "0123"), "0123 typed");
        CHECK_THAT(MatrixKey(view, 0xE005), "the send key");
        mismatch = Shows(view, "pin_entry");
        CHECK_THAT(mismatch.empty(), "the entry again, empty, after 0123: " << mismatch);
        CHECK_THAT(InCallHeard().size() == no_call, "no call set up for 0123");

        // Three wrong PINs: the refusal each time; the third blocks the PIN.
        for (int attempt = 0; attempt < 3; ++attempt) {
            CHECK_THAT(TypeOnTheMatrix(view, "1111"), "1111 typed");
            // The note shows for its own time: looked for while the key is
            // down.
            CHECK_THAT(KeyShowsNote(view, 0xE003, "pin_wrong_note"),
                       "the left soft key: the wrong PIN's note, "
                           << GoldenMismatch(LcdNoteArea(view), "pin_wrong_note"));
            if (attempt < 2) {
                mismatch = Shows(view, "pin_entry");
                CHECK_THAT(mismatch.empty(), "the entry again: " << mismatch);
            }
        }
        mismatch = ShowsNote(view, "pin_blocked_note");
        CHECK_THAT(mismatch.empty(), "the PIN blocked: " << mismatch);
        mismatch = Shows(view, "puk_entry");
        CHECK_THAT(mismatch.empty(), "the PUK entry: " << mismatch);

        CHECK_THAT(TypeOnTheMatrix(view, "12345678"), "the PUK typed");
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key");
        mismatch = Shows(view, "puk_new_pin");
        CHECK_THAT(mismatch.empty(), "the new PIN's entry: " << mismatch);
        CHECK_THAT(TypeOnTheMatrix(view, "1234"), "the new PIN typed");
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key");
        mismatch = Shows(view, "puk_new_pin_again");
        CHECK_THAT(mismatch.empty(), "the new PIN's confirmation: " << mismatch);
        CHECK_THAT(TypeOnTheMatrix(view, "1234"), "the new PIN typed again");
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key");
        mismatch = Shows(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the registered idle screen: " << mismatch);
        CHECK_THAT(InPhone(PhoneSimServerState) == 8, "the SIM server is ready");

        // Longer than the idle editor shows: each key held until the keyboard
        // server has it.
        bool typed_all = true;
        for (char c : std::string("**04*1234*4321*4321"))
            typed_all = MatrixKeyUntil(static_cast<std::uint8_t>(c), [] { return InPhone(KeypadDown) == 1; }) && typed_all;
        CHECK_THAT(typed_all, "the PIN change typed");
        CHECK_THAT(KeyShowsNote(view, '#', "pin_changed_note"),
                   "# ends it: the PIN changed, " << GoldenMismatch(LcdNoteArea(view), "pin_changed_note"));
        std::remove("sim_data.txt");
        CHECK_THAT(NetworkKey(8), "function key 8 saves the card");
        CHECK_THAT(PumpUntil([] { return SavedCode("0001").rfind("0001,34,33,32,31", 0) == 0; }),
                   "the saved card's CHV1 is 4321: " << SavedCode("0001"));
        mismatch = Shows(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the idle screen after the change: " << mismatch);

        CHECK_THAT(MatrixKey(view, kLeftSoftKey) && MatrixKey(view, kDown) && MatrixKey(view, kDown) &&
                       MatrixKey(view, kLeftSoftKey) && MatrixKey(view, kLeftSoftKey),
                   "Menu, Calls, Call timers");
        mismatch = Shows(view, "call_timers");
        CHECK_THAT(mismatch.empty(), "the call timers: " << mismatch);
        CHECK_THAT(BackOut(view, 3), "back to the idle screen");
        mismatch = Shows(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the idle screen again: " << mismatch);

        CHECK_THAT(ToSettingsRow(view, kUp, kPinRequestRow), "Menu, Settings, up to the PIN code request");
        mismatch = Shows(view, "pin_request_row");
        CHECK_THAT(mismatch.empty(), "the PIN code request row: " << mismatch);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the row chosen");
        mismatch = Shows(view, "pin_request_entry");
        CHECK_THAT(mismatch.empty(), "the PIN asked for: " << mismatch);
        CHECK_THAT(TypeOnTheMatrix(view, "4321"), "the PIN typed");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the PIN given");
        mismatch = Shows(view, "pin_request_choices");
        CHECK_THAT(mismatch.empty(), "on and off, at on: " << mismatch);
        CHECK_THAT(MatrixKey(view, kDown), "down to off");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "off chosen");
        mismatch = ShowsNote(view, "pin_request_off_note");
        CHECK_THAT(mismatch.empty(), "the request switched off: " << mismatch);
        mismatch = Shows(view, "pin_request_off");
        CHECK_THAT(mismatch.empty(), "the row's value off: " << mismatch);
    }, true, home)),
                ::testing::ExitedWithCode(0), "");
}

// ---- The SIM toolkit's card menu ----

// The booted phone with the default card: the toolkit application
// registers with the toolkit server (state 38, then 2). Function key 6
// twice loads the third script of the list (stk_scripts/00_Custom/
// script_03.tkt: SET UP MENU "Toolkit" with "News" and "Games"), key 7
// queues it on the card; the phone fetches it and the application installs
// the card's two items under item 862 (863 and 864). The session's end
// reads the confirmation setting, on for a new phone: item 980 shows text
// 2547. The left soft key opens the main menu, up moves to the card's
// entry, the left soft key shows the card's menu with "News" highlighted,
// and the left soft key chooses it: the card gets the menu selection
// ENVELOPE of item 1. Function key 6 then loads the next script
// (script_04.tkt: DISPLAY TEXT "Hi!"), key 7 queues it: the text shows and
// the left soft key answers it performed (the TERMINAL RESPONSE read from
// the capture of the card's APDUs).
TEST_F(WindowTest, TheCardsSetUpMenuShowsInTheMainMenuAndItsChoiceGoesToTheCard) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = UIWindowView();
        CHECK_THAT(sim_apdu::capture_begin(simatk_window::CaptureFile()), "the capture of the card's APDUs");
        CHECK_THAT(PumpUntil(Running), "state 2 within a minute");
        CHECK_THAT(PumpUntil([] { return InPhone(ToolkitRegistering) == 1 || InPhone(ToolkitRegistered) == 1; }),
                   "the toolkit application made");
        CHECK_THAT(PumpUntil([] { return InPhone(ToolkitRegistered) == 1; }), "the toolkit application registered");
        view = RegisteredIdleScreen();
        CHECK_THAT(NetworkKey(6) && NetworkKey(6) && NetworkKey(7), "function keys 6, 6 and 7");
        CHECK_THAT(PumpUntil([] { return InPhone(CardMenuItems) == 2; }), "863 and 864 installed under 862");
        CHECK_THAT(PumpUntil([] { return InPhone(ConfirmationSettingOn) == 1; }),
                   "the setting read at the session's end, item 980 with text 2547");
        CHECK_THAT(UiAtRest(), "the UI task at rest after the install");

        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key");
        CHECK_THAT(MatrixKey(view, 0xE007), "up to the card's entry");
        std::string mismatch = LcdBecomes(view, "simatk_main_menu");
        CHECK_THAT(mismatch.empty(), "the main menu with the card's entry: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key on the card's entry");
        mismatch = LcdBecomes(view, "simatk_card_menu");
        CHECK_THAT(mismatch.empty(), "the card's menu: " << mismatch);

        // The left soft key on "News", held until the card hears of it.
        const unsigned before = CardMenuSelections();
        CHECK_THAT(MatrixKeyUntil(0xE003, [before] { return CardMenuSelections() > before; }),
                   "the left soft key on \"News\"");
        CHECK_THAT(PumpUntil([before] { return CardMenuSelections() > before; }), "a menu selection ENVELOPE");
        // Device identities keypad to SIM, item identifier 1 (the tags
        // with or without the comprehension bit).
        std::vector<std::uint8_t> selection = CardMenuSelection();
        if (selection.size() == 9) selection[2] &= 0x7F, selection[6] &= 0x7F;
        const std::vector<std::uint8_t> expected = {0xD3, 0x07, 0x02, 0x02, 0x01, 0x81, 0x10, 0x01, 0x01};
        CHECK_THAT(selection == expected, "ENVELOPE D3 of item 1, got" << Bytes(CardMenuSelection()));

        // The next script, DISPLAY TEXT "Hi!", queued; the left soft key
        // answers it: command 1, DISPLAY TEXT 0x81, terminal to SIM,
        // performed (the tags without the comprehension bit).
        const std::size_t answered = simatk_window::DataOf(0x14).size();
        CHECK_THAT(NetworkKey(6) && NetworkKey(7), "function keys 6 and 7");
        mismatch = LcdBecomes(view, "simatk_display_text_hi");
        CHECK_THAT(mismatch.empty(), "the script's text shown: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key on the text");
        const auto responses = simatk_window::UntilData(0x14, answered + 1);
        const simatk_window::Bytes performed = {0x81, 0x03, 0x01, 0x21, 0x81, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00};
        CHECK_THAT(responses.size() == answered + 1 && responses.back() == performed,
                   "TERMINAL RESPONSE performed, got "
                       << (responses.size() <= answered ? "none" : simatk_window::Hex(responses.back())));
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// The supplementary services application on the booted phone: its start
// reads the four settings from the settings store, and once the SIM is
// ready it checks the card, copies its call-forward flags, applies the
// card's service profile to the menu and reads its CPHS information; each
// way ends idle and ready, so the menu's selections are taken.
std::uint16_t SsApplicationIdle(KavoNOS_RPCMsg*) {
    const SsAppl* a = ss_appl_get();
    return a && a->ready == 2 && a->state == SS_IDLE ? 1 : 0;
}

// The supplementary services on the booted phone with the default card and
// the simulated network, once the application is idle and ready:
//   - "*43#" and the call key activate call waiting: the result note; the
//     left soft key takes it away.
//   - "*#43#" and the call key ask for its status: the list of the active
//     basic services; "Back" leaves it.
//   - The menu: Settings, Call divert (the menu moves to the voice calls'
//     activate item), "Back" to the divert types, On no reply, Activate,
//     To other number: the number query (a stand-in without a panel of its
//     own, answered "0201" on the UI task), then the delay list with the
//     new card's 30 seconds preselected; two up to 20 seconds, the left
//     soft key: the registration goes to the network, "Divert activated".
//     Its status check shows the registered number and delay in the list.
//   - "*702#" and the call key: the network's menu in the viewer with the
//     answer soft key; the other soft key ends the dialogue and the idle
//     screen shows again.
TEST_F(WindowTest, TheSupplementaryServicesApplicationStartsAndFollowsTheSim) {
    EXPECT_EXIT((jvm_ui_runner::Use("WindowTestRunner", 0x1E75), PowerOnChild([] {
        PhoneView* view = RegisteredIdleScreen();
        CHECK_THAT(PumpUntil([] { return InPhone(SsApplicationIdle) == 1; }),
                   "the SS application idle and ready after the SIM's chain");

        CHECK_THAT(TypeOnTheMatrix(view, "*43#"), "*43# typed");
        CHECK_THAT(MatrixKey(view, kCallKey), "the call key");
        std::string mismatch = LcdBecomes(view, "ss_call_waiting_activated");
        CHECK_THAT(mismatch.empty(), "call waiting activated: " << mismatch);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the left soft key on the note");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the note gone: " << mismatch);

        CHECK_THAT(TypeOnTheMatrix(view, "*#43#"), "*#43# typed");
        CHECK_THAT(MatrixKey(view, kCallKey), "the call key");
        mismatch = LcdBecomes(view, "ss_call_waiting_status");
        CHECK_THAT(mismatch.empty(), "call waiting's status: " << mismatch);
        CHECK_THAT(MatrixKey(view, kRightSoftKey), "Back");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the status list left: " << mismatch);

        // Menu, Settings (the fourth row), Call divert (the second).
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Menu");
        for (int i = 0; i < 3; ++i) CHECK_THAT(MatrixKey(view, kDown), "down to Settings");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Settings entered");
        CHECK_THAT(MatrixKey(view, kDown), "down to Call divert");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Call divert entered");
        CHECK_THAT(MatrixKey(view, kRightSoftKey), "Back to the divert types");
        for (int i = 0; i < 2; ++i) CHECK_THAT(MatrixKey(view, kDown), "down to On no reply");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "On no reply entered");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Activate entered");
        for (int i = 0; i < 4; ++i) CHECK_THAT(MatrixKey(view, kDown), "down to To other number");
        CHECK_THAT(MatrixKeyUntil(kLeftSoftKey, QueryShown), "To other number");
        CHECK_THAT(PumpUntil(QueryShown), "the number query open");
        CHECK_THAT(OnUi([] { query_driver::Accept(u"0201"); }), "the query answered 0201 on the UI task");
        mismatch = LcdBecomes(view, "ss_divert_delay");
        CHECK_THAT(mismatch.empty(), "the delay list: " << mismatch);
        for (int i = 0; i < 2; ++i) CHECK_THAT(MatrixKey(view, kUp), "up to 20 seconds");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "20 seconds chosen");
        mismatch = LcdBecomes(view, "ss_divert_activated");
        CHECK_THAT(mismatch.empty(), "the divert registered: " << mismatch);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the note taken away, back in the divert types");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "On no reply entered");
        for (int i = 0; i < 2; ++i) CHECK_THAT(MatrixKey(view, kDown), "down to Check status");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Check status");
        mismatch = LcdBecomes(view, "ss_divert_status");
        CHECK_THAT(mismatch.empty(), "the divert's status: " << mismatch);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Select on the row");
        mismatch = LcdBecomes(view, "ss_divert_detail");
        CHECK_THAT(mismatch.empty(), "the number and the delay: " << mismatch);
        // Back from the detail, the list, the divert types, Settings and the
        // main menu.
        for (int i = 0; i < 5; ++i) CHECK_THAT(MatrixKey(view, kRightSoftKey), "Back");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the menu left: " << mismatch);

        CHECK_THAT(TypeOnTheMatrix(view, "*702#"), "*702# typed");
        CHECK_THAT(MatrixKey(view, kCallKey), "the call key");
        mismatch = LcdBecomes(view, "ss_ussd_menu");
        CHECK_THAT(mismatch.empty(), "the network's menu: " << mismatch);
        CHECK_THAT(MatrixKey(view, kRightSoftKey), "Exit");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the dialogue ended: " << mismatch);
    }, true)),
                ::testing::ExitedWithCode(0), "");
}

std::uint16_t RedialState(KavoNOS_RPCMsg*) {
    const RedialApplication* a = redial_app_get();
    return a ? redial_state(a) : 0xFF;
}
std::uint16_t NetselectState(KavoNOS_RPCMsg*) {
    const netselectApplication* a = netselectApplication_get();
    return a && a->ready == 2 ? a->state : 0xFF;
}

// The call extras on the booted phone with the default card and the
// simulated network:
//   - Automatic redial switched on in its Settings row (its note); "0123"
//     and the call key set up a call, which the network releases while it
//     is set up (cause 1, "Number not in use": redialled once): the failure
//     note, then the countdown panel (its timer held inside the phone, then
//     stepped to its end), then the outgoing call screen of the one further
//     attempt; the network releases that one too, the note shows again and
//     the idle screen follows.
//   - Manual network selection (Settings, the network selection row,
//     "Manual"): the list of the network's networks; choosing the second,
//     001-02, registers it (its note, the modes again) and the idle screen
//     shows its name; "Automatic" returns to the home network.
TEST_F(WindowTest, RedialAfterAReleasedCallAndManualNetworkSelection) {
    EXPECT_EXIT((jvm_ui_runner::Use("WindowTestRunner", 0x1E75), PowerOnChild([] {
        PhoneView* view = RegisteredIdleScreen();
        CHECK_THAT(PumpUntil([] { return InPhone(CallServerReady) == 1; }), "the call server takes calls");
        CHECK_THAT(PumpUntil([] { return InPhone(RedialState) == REDIAL_OFF; }), "redial read off at start");
        CHECK_THAT(OnUi([] { redial_app_hold_countdown(true); }), "the countdown held on the UI task");

        // Menu, Settings, the redial row, On.
        CHECK_THAT(ToSettingsRow(view, kUp, kRedialRow), "Menu, Settings, up to Automatic redial");
        std::string mismatch = Shows(view, "redial_setting_off");
        CHECK_THAT(mismatch.empty(), "the redial row: " << mismatch);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the redial row entered");
        mismatch = Shows(view, "redial_choices");
        CHECK_THAT(mismatch.empty(), "on and off: " << mismatch);
        CHECK_THAT(MatrixKey(view, kUp), "up to On");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "On chosen");
        mismatch = ShowsNote(view, "redial_on_note");
        CHECK_THAT(mismatch.empty(), "its note: " << mismatch);
        CHECK_THAT(PumpUntil([] { return InPhone(RedialState) == REDIAL_IDLE; }), "redial on");
        mismatch = Shows(view, "redial_setting_on");
        CHECK_THAT(mismatch.empty(), "On marked: " << mismatch);
        CHECK_THAT(BackOut(view, 3), "Back to the idle screen");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the menu left: " << mismatch);

        // A call released while it is set up.
        const std::size_t before = InCallHeard().size();
        CHECK_THAT(TypeOnTheMatrix(view, "0123"), "0123 typed");
        CHECK_THAT(MatrixKey(view, kCallKey), "the call key");
        CHECK_THAT(!InCallHears(kCallCreateInitiatedInd, before).empty(), "CALL_CREATE_INITIATED_IND");
        mismatch = LcdBecomes(view, "call_outgoing");
        CHECK_THAT(mismatch.empty(), "the call being set up: " << mismatch);
        const std::size_t calling = InCallHeard().size();
        CHECK_THAT(NetworkKey(15), "network key 15 releases the call");
        mismatch = ShowsNote(view, "redial_failure_note");
        CHECK_THAT(mismatch.empty(), "the failure note: " << mismatch);
        CHECK_THAT(CallEnded(calling), "the call's end told");
        CHECK_THAT(PumpUntil([] { return InPhone(RedialState) == REDIAL_COUNTDOWN; }), "the countdown");
        mismatch = Shows(view, "redial_countdown");
        CHECK_THAT(mismatch.empty(), "the countdown panel: " << mismatch);
        const std::size_t waited = InCallHeard().size();
        int left = 1;
        for (int i = 0; i < 10 && left > 0; ++i) CHECK_THAT(OnUi([&left] { left = redial_app_countdown_step(); }), "a second");
        CHECK_THAT(left == 0, "the countdown over, left " << left);
        CHECK_THAT(!InCallHears(kCallCreateInitiatedInd, waited).empty(), "the attempt's CALL_CREATE_INITIATED_IND");
        mismatch = LcdBecomes(view, "call_outgoing");
        CHECK_THAT(mismatch.empty(), "the attempt being set up: " << mismatch);
        const std::size_t attempt = InCallHeard().size();
        CHECK_THAT(NetworkKey(15), "network key 15 releases the attempt");
        CHECK_THAT(CallEnded(attempt), "the attempt's end told");
        CHECK_THAT(PumpUntil([] { return InPhone(RedialState) == REDIAL_IDLE; }), "the redial over");
        mismatch = ShowsNote(view, "redial_failure_note");
        CHECK_THAT(mismatch.empty(), "the failure note again: " << mismatch);
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "the idle screen again: " << mismatch);

        // Manual network selection.
        CHECK_THAT(PumpUntil([] { return InPhone(NetselectState) == 2; }), "network selection idle and ready");
        CHECK_THAT(ToSettingsRow(view, kDown, kNetselectRow), "Menu, Settings, down to the network selection");
        mismatch = Shows(view, "netselect_row");
        CHECK_THAT(mismatch.empty(), "the network selection row: " << mismatch);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the row entered");
        mismatch = Shows(view, "netselect_modes");
        CHECK_THAT(mismatch.empty(), "automatic and manual: " << mismatch);
        CHECK_THAT(MatrixKey(view, kDown), "down to Manual");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Manual chosen");
        mismatch = Shows(view, "netselect_list");
        CHECK_THAT(mismatch.empty(), "the networks: " << mismatch);
        CHECK_THAT(MatrixKey(view, kDown), "down to 001-02");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "001-02 chosen");
        mismatch = ShowsNote(view, "netselect_registered_note");
        CHECK_THAT(mismatch.empty(), "registered: " << mismatch);
        mismatch = Shows(view, "netselect_modes_manual");
        CHECK_THAT(mismatch.empty(), "back in the modes: " << mismatch);
        CHECK_THAT(BackOut(view, 3), "Back to the idle screen");
        mismatch = Shows(view, "idle_network_001_02");
        CHECK_THAT(mismatch.empty(), "the idle screen with 001-02's name: " << mismatch);

        CHECK_THAT(ToSettingsRow(view, kDown, kNetselectRow), "Menu, Settings, down to the network selection");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the row entered");
        CHECK_THAT(MatrixKey(view, kUp), "up to Automatic");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "Automatic chosen");
        mismatch = ShowsNote(view, "netselect_automatic_note");
        CHECK_THAT(mismatch.empty(), "automatic: " << mismatch);
        mismatch = Shows(view, "netselect_modes");
        CHECK_THAT(mismatch.empty(), "back in the modes: " << mismatch);
        CHECK_THAT(BackOut(view, 3), "Back to the idle screen");
        mismatch = LcdBecomes(view, "idle_registered");
        CHECK_THAT(mismatch.empty(), "back on the home network: " << mismatch);
    }, true)),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, WithoutADisplayThePowerOnRunsWithoutTheWindow) {
    EXPECT_EXIT(
        {
            ::setenv("R740_WINDOW", "off", 1);
            FakeHostBridge bridge;
            SimDeviceResetForTest();
            SimulationStartResetForTest();
            const bool started = CUIApp_InitInstance();
            const bool running = bridge.WaitStates(1) && bridge.states[0] == SIM_DEVICE_RUNNING;
            host::exit_now(started && running && !UIWindowFrame() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- The harness's bounds ----

// A call that never returns ends the child once the wait bound has run
// out, and a child still running at its own bound ends itself: either way
// the case fails with what it waited for and the failures noted before,
// instead of running into CTest's timeout, which shows nothing of the
// child. (The bounds are shortened here.)
TEST_F(WindowTest, TheChildEndsWithWhatItWaitedForOnceAWaitOrTheCaseRunsOutOfTime) {
    EXPECT_EXIT(
        {
            g_waitBoundMs = 1000;
            PowerOnChild([] {
                CHECK_THAT(false, "noted before");
                std::promise<void> never;
                OnRuntimeThread([&] { never.get_future().wait(); });
            });
        },
        ::testing::ExitedWithCode(1),
        "FAILED [0-9]+: noted before\n"
        "FAILED the call on a runtime thread did not return within 1 s \\(the check begun last: line [0-9]+, "
        "false\\)\n$");
    EXPECT_EXIT(
        {
            g_childBoundMs = 2000;
            PowerOnChild([] {
                CHECK_THAT(false, "noted before");
                CHECK_THAT(PumpUntil([] { return false; }), "never");
            });
        },
        ::testing::ExitedWithCode(1),
        "FAILED [0-9]+: noted before\n"
        "FAILED the case did not end within 2 s, waiting for the power-on with the window; within it the "
        "scenario; within it a condition \\(the check begun last: line [0-9]+, PumpUntil\\(\\[\\] \\{ "
        "return false; \\}\\)\\)\n$");
}

}  // namespace
