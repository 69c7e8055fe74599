#include "UINavigate.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "SimUrlLoading.h"
#include "UIApp.h"

namespace {

constexpr int kHistory = 10;
constexpr char kHistoryEnd[] = "DummyURLDefault";

std::string HistoryName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", "URLHistory", i);
    return name;
}

bool StartsWith(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && ::strncasecmp(text.c_str(), prefix, n) == 0;
}

const char kFilter[] =
    "All Files (*.*);;Java Files (*.jad *.jar);;Browser Files (*.wml *.xhtml *.cod);;"
    "Message Files (*.mms *.sic *.slc);;Image Files (*.gif *.png *.wbmp *.jpg *.jpeg);;"
    "Audio Files (*.midi *.mid *.rng *.nrt *.ott)";

// The runtime's file URL of a path; the buffer always has room for it (three
// bytes for each path byte), so a path too long for a URL reaches the load,
// which refuses it with its own warning.
std::string PathToUrl(const std::string& path) {
    std::vector<char> url(path.size() * 3 + 16);
    SimPathToFileUrl(url.data(), url.size(), path.c_str());
    return url.data();
}

}  // namespace

std::string NavigateNormalise(const std::string& raw) {
    const std::size_t first = raw.find_first_not_of(' ');
    if (first == std::string::npos) return PathToUrl("");
    const std::string text = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
    if (StartsWith(text, "http://") || StartsWith(text, "file://") || StartsWith(text, "https://")) return text;
    if (StartsWith(text, "www.")) return "http://" + text;
    // A relative path names a file of the current folder, as on the console
    // front end; a drive path (C:\...) is kept as it is.
    const bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
    if (text[0] != '/' && !drive) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::current_path(ec);
        if (!ec) return PathToUrl((folder / text).string());
    }
    return PathToUrl(text);
}

NavigateDialog::NavigateDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Open");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Enter a URL or file pathname.", this));
    combo_ = new QComboBox(this);
    combo_->setObjectName("url");
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumWidth(360);
    layout->addWidget(combo_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* browse = buttons->addButton("&Browse...", QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    layout->addWidget(buttons);

    for (int i = 0; i < kHistory; ++i) {
        const std::string value = CUIApp_RegistryRead(HistoryName(i).c_str(), kHistoryEnd);
        if (value == kHistoryEnd) break;
        combo_->addItem(QString::fromStdString(value));
    }
    combo_->setEditText(QString());
}

void NavigateDialog::Browse() {
    const QString path = QFileDialog::getOpenFileName(this, "Open", QString(), kFilter);
    if (path.isEmpty()) return;
    combo_->setEditText(QString::fromStdString(PathToUrl(path.toStdString())));
}

void NavigateDialog::accept() {
    url_ = NavigateNormalise(combo_->currentText().toStdString());
    const QString text = QString::fromStdString(url_);
    const int found = combo_->findText(text, Qt::MatchFixedString);
    if (found >= 0) combo_->removeItem(found);
    combo_->insertItem(0, text);
    const int count = std::min(combo_->count(), kHistory);
    for (int i = 0; i < count; ++i)
        CUIApp_WriteProfileString(HistoryName(i).c_str(), combo_->itemText(i).toStdString().c_str());
    combo_->setEditText(text);
    QDialog::accept();
}

bool UINavigateRun(QWidget* parent, std::string* url) {
    NavigateDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *url = dialog.Url();
    return true;
}

bool UINavigateOpen(QWidget* parent, bool (*stillOpen)()) {
    std::string url;
    if (!UINavigateRun(parent, &url)) return false;
    if (stillOpen && !stillOpen()) return false;
    SimLoadUrl(url.c_str());
    return true;
}
