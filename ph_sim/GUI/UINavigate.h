// The navigate dialog: a URL or a file path to open in the phone, with a
// history of the last 10 in the settings store.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;

// The dialog's rule: http://, https:// and file:// texts stay, "www." gets
// "http://" in front, anything else is a file path made into a file URL by
// the runtime (SimPathToFileUrl); a relative path is taken from the current
// folder.
std::string NavigateNormalise(const std::string& text);

class NavigateDialog : public QDialog {
public:
    explicit NavigateDialog(QWidget* parent);
    std::string Url() const { return url_; }
    QComboBox* Combo() { return combo_; }
    void Browse();
    void accept() override;

private:
    QComboBox* combo_;
    std::string url_;
};

// Runs the dialog modally; true with the URL when it ends with OK.
bool UINavigateRun(QWidget* parent, std::string* url);
// The view's Open command: runs the dialog and, when it ends with OK and
// `stillOpen` (if given) allows it, hands the URL to the runtime's
// SimLoadUrl. True when a URL was handed over.
bool UINavigateOpen(QWidget* parent, bool (*stillOpen)() = nullptr);
