// The navigate dialog: a URL or a file path to open in the phone, with a
// history of the last 10 in the settings store.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;

// "file:///" and the path: a backslash becomes a slash, a byte outside "!"
// to "z" becomes "%" and two upper-case hexadecimal digits.
std::string NavigatePathToUrl(const std::string& path);
// The dialog's rule: http://, https:// and file:// texts stay, "www." gets
// "http://" in front, anything else is a file path.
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
