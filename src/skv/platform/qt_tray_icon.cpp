#include "qt_tray_icon.h"

#include <QCursor>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace skv {

namespace {

constexpr int kIconSize = 32;

}  // namespace

QtTrayIcon::QtTrayIcon(QWidget* window) : window_(window), tray_(this) {
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Context)
                    emit menuRequested(QCursor::pos());
            });
}

QIcon QtTrayIcon::loadIcon(const std::string& iconFile) {
    QImageReader reader(QString::fromStdString(iconFile));
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        QPixmap empty(kIconSize, kIconSize);
        empty.fill(Qt::transparent);
        return QIcon(empty);
    }
    if (image.size() != QSize(kIconSize, kIconSize)) {
        image = image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return QIcon(QPixmap::fromImage(image));
}

void QtTrayIcon::add(const std::string& iconFile, const std::string& tooltip) {
    tray_.setIcon(loadIcon(iconFile));
    tray_.setToolTip(QString::fromStdString(tooltip));
    tray_.show();
}

void QtTrayIcon::modify(const std::string& iconFile, const std::string& tooltip) {
    tray_.setIcon(loadIcon(iconFile));
    tray_.setToolTip(QString::fromStdString(tooltip));
}

void QtTrayIcon::remove() {
    tray_.hide();
}

void QtTrayIcon::hideWindow() {
    if (window_ != nullptr)
        window_->hide();
}

}  // namespace skv
