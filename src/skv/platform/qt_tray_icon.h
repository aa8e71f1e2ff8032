#pragma once
// The tray icon over QSystemTrayIcon. The picture is read from its file on
// every call; a file that is missing or not a picture gives a transparent
// picture, so the entry still exists (as the tray keeps an entry without a
// picture) and nothing is reported.

#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>

#include "skv/app/tray_icon.h"

class QWidget;

namespace skv {

class QtTrayIcon : public QObject, public TrayIcon {
    Q_OBJECT
  public:
    explicit QtTrayIcon(QWidget* window);

    void add(const std::string& iconFile, const std::string& tooltip) override;
    void modify(const std::string& iconFile, const std::string& tooltip) override;
    void remove() override;
    void hideWindow() override;

    // The picture a tray call shows for the file.
    static QIcon loadIcon(const std::string& iconFile);

  signals:
    // The user asked for the tray menu (right button); other clicks are
    // ignored.
    void menuRequested(const QPoint& globalPos);

  private:
    QWidget* window_;
    QSystemTrayIcon tray_;
};

}  // namespace skv
