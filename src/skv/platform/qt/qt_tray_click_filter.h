#pragma once
// Mouse clicks on the tray icon's own X11 window (the XEmbed icon that Qt
// draws as a widget of class QSystemTrayIconSys). Qt reports a right click
// there when the button goes down; the tray menu opens when it comes up. The
// filter watches the whole application, because Qt creates that window only
// once a tray host is running, which may be long after start-up.

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <functional>

namespace skv {

// The class of the window Qt docks into an XEmbed tray host.
inline constexpr const char* kXEmbedTrayWindowClass = "QSystemTrayIconSys";

// What a mouse event on the tray window does.
enum class TrayMouseAction {
    PassOn,    // Qt handles it as usual (it only reports clicks the program ignores)
    Swallow,   // Qt never sees it: no activation, no menu on the press
    OpenMenu,  // the tray menu opens at the event's position
};

TrayMouseAction trayMouseAction(QEvent::Type type, Qt::MouseButton button);

class TrayClickFilter : public QObject {
    Q_OBJECT
  public:
    // openMenu gets the screen position of the release. windowClass names the
    // class of the tray window (Qt's own unless a test stands in for it).
    TrayClickFilter(std::function<void(const QPoint&)> openMenu,
                    const char* windowClass = kXEmbedTrayWindowClass, QObject* parent = nullptr);

    // True while a tray window of that class exists in the application: the
    // clicks then come through this filter, not through Qt's activation.
    bool trayWindowExists() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const QPoint&)> openMenu_;
    const char* windowClass_;
};

}  // namespace skv
