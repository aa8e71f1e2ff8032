#pragma once
// The tray icon over QSystemTrayIcon. The picture is read from its file on
// every call; a file that is missing or not a picture gives a transparent
// picture, so the entry still exists (as the tray keeps an entry without a
// picture) and nothing is reported. The menu is asked for when the right
// button comes up over an XEmbed icon, or on the context activation of a
// StatusNotifierItem host; every other click is ignored. A copy of the menu
// is exported over D-Bus (dbusmenu) for hosts that draw the menu themselves.

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>
#include <functional>

#include "skv/app/program_ports.h"
#include "skv/app/tray_icon.h"
#include "skv/platform/qt/qt_tray_click_filter.h"

class QWidget;

namespace skv {

class QtTrayIcon : public QObject, public TrayIcon, public TrayNotifier {
    Q_OBJECT
  public:
    // Needs the application object: it watches the application's events.
    explicit QtTrayIcon(QWidget* window);
    ~QtTrayIcon() override;

    void add(const std::string& iconFile, const std::string& tooltip) override;
    void modify(const std::string& iconFile, const std::string& tooltip) override;
    void remove() override;
    void hideWindow() override;

    // A notification from the icon; clicking it runs `clicked` (once).
    void notify(const std::string& title, const std::string& text,
                std::function<void()> clicked) override;

    // Exports a copy of the menu's entries to StatusNotifierItem hosts;
    // choosing one there hands the matching entry of `menu` to `choose`,
    // from the event loop. Over XEmbed the copy is never shown.
    void exportMenu(const QMenu& menu, std::function<void(QAction*)> choose);

    // The picture a tray call shows for the file.
    static QIcon loadIcon(const std::string& iconFile);
    // The tooltip as given to Qt: shown as plain text, never as markup.
    static QString plainTooltip(const std::string& tooltip);

  signals:
    // The user asked for the tray menu (right button released).
    void menuRequested(const QPoint& globalPos);

  private:
    QWidget* window_;
    QSystemTrayIcon tray_;
    QMenu exported_;
    TrayClickFilter clicks_;
    std::function<void()> notificationClicked_;
};

}  // namespace skv
