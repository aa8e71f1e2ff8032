#include "qt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QString>

namespace skv {

namespace {

QMessageBox::Icon qtIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Critical:
            return QMessageBox::Critical;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void keepTrayUsable(QDialog& dialog) {
    dialog.setWindowModality(Qt::WindowModal);
}

int QtDialogs::messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                          BoxButtons buttons) {
    QMessageBox box(qtIcon(icon), QString::fromStdString(title), QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    keepTrayUsable(box);
    if (buttons == BoxButtons::RetryCancel) {
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Retry ? kBoxRetry : kBoxCancel;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return kBoxOk;
}

void QtDialogs::resetMousePointer() {
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

}  // namespace skv
