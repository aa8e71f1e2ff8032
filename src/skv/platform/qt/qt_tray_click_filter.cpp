#include "qt_tray_click_filter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

namespace skv {

TrayMouseAction trayMouseAction(QEvent::Type type, Qt::MouseButton button) {
    if (button != Qt::RightButton)
        return TrayMouseAction::PassOn;
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return TrayMouseAction::Swallow;
        case QEvent::MouseButtonRelease:
            return TrayMouseAction::OpenMenu;
        default:
            return TrayMouseAction::PassOn;
    }
}

TrayClickFilter::TrayClickFilter(std::function<void(const QPoint&)> openMenu,
                                 const char* windowClass, QObject* parent)
    : QObject(parent), openMenu_(std::move(openMenu)), windowClass_(windowClass) {}

bool TrayClickFilter::trayWindowExists() const {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits(windowClass_))
            return true;
    }
    return false;
}

bool TrayClickFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    if (!watched->inherits(windowClass_))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (trayMouseAction(type, mouse->button())) {
        case TrayMouseAction::PassOn:
            return false;
        case TrayMouseAction::Swallow:
            return true;
        case TrayMouseAction::OpenMenu:
            openMenu_(mouse->globalPosition().toPoint());
            return true;
    }
    return false;
}

}  // namespace skv
