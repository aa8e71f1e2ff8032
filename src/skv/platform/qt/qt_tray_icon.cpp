#include "qt_tray_icon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace skv {

namespace {

constexpr int kIconSize = 32;

}  // namespace

QtTrayIcon::QtTrayIcon(QWidget* window)
    : window_(window),
      tray_(this),
      clicks_([this](const QPoint& pos) { emit menuRequested(pos); }) {
    QCoreApplication::instance()->installEventFilter(&clicks_);
    // A StatusNotifierItem host (D-Bus) tells of a right click only through
    // the context activation. Over an XEmbed icon the filter keeps the press
    // from Qt and opens the menu on the release, so that path stays unused.
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Context && !clicks_.trayWindowExists())
                    emit menuRequested(QCursor::pos());
            });
    connect(&tray_, &QSystemTrayIcon::messageClicked, this, [this] {
        if (auto clicked = std::exchange(notificationClicked_, nullptr))
            clicked();
    });
}

QtTrayIcon::~QtTrayIcon() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(&clicks_);
}

QString QtTrayIcon::plainTooltip(const std::string& tooltip) {
    const QString text = QString::fromStdString(tooltip);
    // A tooltip that looks like markup is shown as rich text, where a
    // server's "<img src=/dev/zero>" would be loaded. Such a text goes as
    // escaped markup that shows exactly its characters.
    if (Qt::mightBeRichText(text))
        return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
    return text;
}

void QtTrayIcon::exportMenu(const QMenu& menu, std::function<void(QAction*)> choose) {
    exported_.clear();
    for (QAction* entry : menu.actions()) {
        QAction* copy = exported_.addAction(entry->text());
        copy->setObjectName(entry->objectName());
        connect(copy, &QAction::triggered, this, [this, entry, choose] {
            // Run outside the D-Bus call that chose the entry, like the
            // commands of the popup menu, which run after it has closed.
            QTimer::singleShot(0, this, [entry, choose] { choose(entry); });
        });
    }
    // Over XEmbed Qt would pop this copy up on the right button's press; the
    // click filter keeps every right press from Qt, so it never does.
    tray_.setContextMenu(&exported_);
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
    tray_.setToolTip(plainTooltip(tooltip));
    tray_.show();
}

void QtTrayIcon::notify(const std::string& title, const std::string& text,
                        std::function<void()> clicked) {
    notificationClicked_ = std::move(clicked);
    tray_.showMessage(QString::fromStdString(title), QString::fromStdString(text),
                      QSystemTrayIcon::Information);
}

void QtTrayIcon::modify(const std::string& iconFile, const std::string& tooltip) {
    tray_.setIcon(loadIcon(iconFile));
    tray_.setToolTip(plainTooltip(tooltip));
}

void QtTrayIcon::remove() {
    tray_.hide();
}

void QtTrayIcon::hideWindow() {
    if (window_ != nullptr)
        window_->hide();
}

}  // namespace skv
