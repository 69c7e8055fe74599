#include "UISettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <strings.h>

#include <atomic>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimStatusCounters.h"
#include "SimTrace.h"
#include "UIApp.h"
#include "UIView.h"

namespace {

const char* const kLanguages[] = {"American_English", "Canadian_French", "American_Spanish", "Brazilian_Portuguese"};
std::atomic<bool> g_sheetOpen{false};

std::string Property(const char* name) {
    char value[kUIAppValueBytes] = "";
    if (SimPropertyGetString(name, value, sizeof value) != 0) return std::string();
    return value;
}

void SplitProxy(const std::string& proxy, std::string* address, std::string* port) {
    const std::size_t colon = proxy.rfind(':');
    if (colon == std::string::npos) {
        *address = proxy;
        *port = "8080";
    } else {
        *address = proxy.substr(0, colon);
        *port = proxy.substr(colon + 1);
    }
}

}  // namespace

SettingsSheet::SettingsSheet(PhoneView* view) : view_(view) {
    current_.displaySize = view_ && view_->ScaleX() != 0.5 ? 1 : 0;
    applied_ = current_;
}

SettingsSheet::~SettingsSheet() { delete dialog_; }

void SettingsSheet::LoadSettings() {
    if (Property("WapGatewayIPAddress").empty())
        SimPropertySet("WapGatewayIPAddress", CUIApp_RegistryRead("WapGatewayIPAddress", "127.0.0.1").c_str());

    std::string language = Property("language");
    if (language.empty()) {
        language = CUIApp_RegistryRead("language", "American_English");
        if (!SimLanguageKnown(language.c_str())) {
            language = "American_English";
            CUIApp_RegistryWrite("language", language.c_str());
        }
        SimPropertySet("language", language.c_str());
    }
    current_.language = language;

    const std::string cache = CUIApp_RegistryRead("WapIsCacheEnabled", "true");
    SimPropertySet("WapIsCacheEnabled", cache.c_str());
    current_.cacheEnabled = cache == "true";
    const std::string sound = CUIApp_RegistryRead("PhoneIsSoundEnabled", "true");
    SimPropertySet("PhoneIsSoundEnabled", sound.c_str());
    current_.soundEnabled = sound == "true";

    std::string proxy = Property("HttpProxy");
    if (proxy.empty()) {
        proxy = CUIApp_RegistryRead("HttpProxy", "");
        SimPropertySet("HttpProxy", proxy.c_str());
    }
    current_.proxy = proxy;
    std::string useProxy = CUIApp_RegistryRead("UseHTTPProxy", "");
    if (useProxy.empty()) useProxy = "false";
    SimPropertySet("UseHTTPProxy", useProxy.c_str());
    current_.useProxy = useProxy == "true";
    UIProxySet(current_.proxy.c_str());
    UIProxyEnabledSet(current_.useProxy);
    LoadPages();
}

void SettingsSheet::LoadPages() {
    // The proxy services keep the record's proxy fields.
    current_.useProxy = UIProxyEnabledGet();
    current_.proxy = UIProxyGet();
    current_.paintDelay = SimPaintDelayGet();
    applied_ = current_;
    if (!dialog_) return;
    auto* large = dialog_->findChild<QRadioButton*>("sizeLarge");
    auto* small = dialog_->findChild<QRadioButton*>("sizeSmall");
    (current_.displaySize ? large : small)->setChecked(true);
    auto* combo = dialog_->findChild<QComboBox*>("language");
    const int index = combo->findText(QString::fromStdString(current_.language), Qt::MatchFixedString);
    if (index >= 0) combo->setCurrentIndex(index);
    dialog_->findChild<QCheckBox*>("cache")->setChecked(current_.cacheEnabled);
    dialog_->findChild<QCheckBox*>("sound")->setChecked(current_.soundEnabled);
    std::string address, port;
    if (!current_.proxy.empty()) SplitProxy(current_.proxy, &address, &port);
    dialog_->findChild<QCheckBox*>("useProxy")->setChecked(current_.useProxy);
    dialog_->findChild<QLineEdit*>("address")->setText(QString::fromStdString(address));
    dialog_->findChild<QLineEdit*>("port")->setText(QString::fromStdString(port));
    dialog_->findChild<QLineEdit*>("address")->setEnabled(current_.useProxy);
    dialog_->findChild<QLineEdit*>("port")->setEnabled(current_.useProxy);
    dialog_->findChild<QSlider*>("paintDelay")->setValue(current_.paintDelay);
}

void SettingsSheet::PagesToRecord() {
    if (!dialog_) return;
    current_.displaySize = dialog_->findChild<QRadioButton*>("sizeLarge")->isChecked() ? 1 : 0;
    const int index = dialog_->findChild<QComboBox*>("language")->currentIndex();
    current_.language = index >= 0 && index < 4 ? kLanguages[index] : "";
    current_.cacheEnabled = dialog_->findChild<QCheckBox*>("cache")->isChecked();
    current_.soundEnabled = dialog_->findChild<QCheckBox*>("sound")->isChecked();
    current_.useProxy = dialog_->findChild<QCheckBox*>("useProxy")->isChecked();
    if (current_.useProxy)
        current_.proxy = (dialog_->findChild<QLineEdit*>("address")->text() + ":" +
                          dialog_->findChild<QLineEdit*>("port")->text())
                             .toStdString();
    current_.paintDelay = dialog_->findChild<QSlider*>("paintDelay")->value();
}

void SettingsSheet::Apply() {
    PagesToRecord();
    const SettingsRecord& c = current_;
    const SettingsRecord& l = applied_;
    if (c.displaySize != l.displaySize && view_) {
        const double scale = c.displaySize ? 1.0 : 0.5;
        view_->SetScale(scale, scale);
        view_->Layout();
        if (QWidget* frame = view_->window()) {
            const QRect rect = frame->frameGeometry();
            CUIApp_SaveWindowPos(rect.left(), rect.top());
            const SimWindowSize size{rect.width(), rect.height()};
            Property_Changed(kPropertyWindowSize, &size);
        }
    }
    if (c.cacheEnabled != l.cacheEnabled) {
        const char* text = c.cacheEnabled ? "true" : "false";
        SimPropertySet("WapIsCacheEnabled", text);
        CUIApp_RegistryWrite("WapIsCacheEnabled", text);
    }
    if (::strcasecmp(c.language.c_str(), l.language.c_str()) != 0) {
        CUIApp_RegistryWrite("language", c.language.c_str());
        QMessageBox::warning(dialog_, "Warning",
                             "The selected language will take affect the next time the SDK is restarted!");
    }
    if (c.soundEnabled != l.soundEnabled) {
        const char* text = c.soundEnabled ? "true" : "false";
        SimPropertySet("PhoneIsSoundEnabled", text);
        CUIApp_RegistryWrite("PhoneIsSoundEnabled", text);
        // The runtime's sound output follows once the sound engine exists.
        SimTrace(c.soundEnabled ? "Settings: sound on" : "Settings: sound off");
    }
    if (c.useProxy != l.useProxy) {
        const char* text = c.useProxy ? "true" : "false";
        SimPropertySet("UseHTTPProxy", text);
        CUIApp_RegistryWrite("UseHTTPProxy", text);
        UIProxyEnabledSet(c.useProxy);
    }
    if (c.proxy != l.proxy) {
        SimPropertySet("HttpProxy", c.proxy.c_str());
        CUIApp_RegistryWrite("HttpProxy", c.proxy.c_str());
        UIProxySet(c.proxy.c_str());
    }
    // The runtime's value, which the Java display's repaints wait for.
    SimPaintDelaySet(c.paintDelay < 0 ? 0 : c.paintDelay > 100 ? 100 : c.paintDelay);
    applied_ = current_;
}

QDialog* SettingsSheet::Build() {
    if (dialog_) return dialog_;
    auto* dialog = new QDialog(view_);
    dialog->setWindowTitle("Settings");
    auto* layout = new QVBoxLayout(dialog);
    auto* tabs = new QTabWidget(dialog);
    layout->addWidget(tabs);

    // General.
    auto* general = new QWidget;
    auto* g = new QVBoxLayout(general);
    auto* sizeBox = new QGroupBox("Display size");
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    auto* small = new QRadioButton("&Small (1x)     128 x 128 pixels");
    small->setObjectName("sizeSmall");
    auto* large = new QRadioButton("&Large (2x)     256 x 256 pixels");
    large->setObjectName("sizeLarge");
    sizeLayout->addWidget(small);
    sizeLayout->addWidget(large);
    g->addWidget(sizeBox);
    auto* languageBox = new QGroupBox("Language");
    auto* languageLayout = new QVBoxLayout(languageBox);
    auto* combo = new QComboBox;
    combo->setObjectName("language");
    for (const char* language : kLanguages) combo->addItem(language);
    languageLayout->addWidget(combo);
    g->addWidget(languageBox);
    auto* cacheBox = new QGroupBox("Cache");
    auto* cache = new QCheckBox("&Cache downloaded content");
    cache->setObjectName("cache");
    (new QVBoxLayout(cacheBox))->addWidget(cache);
    g->addWidget(cacheBox);
    auto* soundBox = new QGroupBox("Sound");
    auto* sound = new QCheckBox("Play phone &sounds");
    sound->setObjectName("sound");
    (new QVBoxLayout(soundBox))->addWidget(sound);
    g->addWidget(soundBox);
    tabs->addTab(general, "General");

    // HTTP networking.
    auto* http = new QWidget;
    auto* h = new QVBoxLayout(http);
    auto* useProxy = new QCheckBox("Use an HTTP proxy server");
    useProxy->setObjectName("useProxy");
    h->addWidget(useProxy);
    auto* proxyBox = new QGroupBox("HTTP proxy server");
    auto* p = new QGridLayout(proxyBox);
    auto* address = new QLineEdit;
    address->setObjectName("address");
    auto* port = new QLineEdit;
    port->setObjectName("port");
    // A label's "&" marks its mnemonic: the buddy takes the focus.
    auto* addressLabel = new QLabel("&Address:");
    addressLabel->setBuddy(address);
    auto* portLabel = new QLabel("&Port:");
    portLabel->setBuddy(port);
    p->addWidget(addressLabel, 0, 0);
    p->addWidget(address, 0, 1);
    p->addWidget(portLabel, 1, 0);
    p->addWidget(port, 1, 1);
    h->addWidget(proxyBox);
    h->addStretch();
    QObject::connect(useProxy, &QCheckBox::toggled, dialog, [address, port](bool on) {
        address->setEnabled(on);
        port->setEnabled(on);
    });
    tabs->addTab(http, "HTTP networking");

    // MIDP.
    auto* midp = new QWidget;
    auto* m = new QVBoxLayout(midp);
    auto* speedBox = new QGroupBox("MIDlet Speed Control");
    auto* s = new QGridLayout(speedBox);
    s->addWidget(new QLabel("Canvas Paint delay in milliseconds."), 0, 0, 1, 3);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName("paintDelay");
    slider->setRange(0, 100);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    s->addWidget(slider, 1, 0, 1, 3);
    s->addWidget(new QLabel("0"), 2, 0, Qt::AlignLeft);
    s->addWidget(new QLabel("50"), 2, 1, Qt::AlignCenter);
    s->addWidget(new QLabel("100"), 2, 2, Qt::AlignRight);
    m->addWidget(speedBox);
    m->addStretch();
    tabs->addTab(midp, "MIDP");

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, dialog, [this] { Apply(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog] {
        Apply();
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog_ = dialog;
    LoadPages();
    return dialog;
}

int SettingsSheet::Show() {
    if (g_sheetOpen.exchange(true)) return 0;
    QDialog* dialog = Build();
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 0;
    delete dialog;
    dialog_ = nullptr;
    g_sheetOpen.store(false);
    return result;
}
