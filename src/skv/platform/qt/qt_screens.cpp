#include "skv/platform/qt/qt_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace skv {
namespace {

view::Monitor physical(const QRect& logical, qreal ratio) {
    return {static_cast<int>(std::lround(logical.width() * ratio)),
            static_cast<int>(std::lround(logical.height() * ratio))};
}

}  // namespace

QtScreens::QtScreens() {
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen*) { changed(); });
}

std::vector<view::Monitor> QtScreens::monitors() const {
    std::vector<view::Monitor> list;
    for (const QScreen* screen : QGuiApplication::screens())
        list.push_back(physical(screen->geometry(), screen->devicePixelRatio()));
    if (list.empty()) {
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            list.push_back(physical(primary->virtualGeometry(), primary->devicePixelRatio()));
    }
    return list;
}

void QtScreens::onChanged(std::function<void()> changed) {
    changed_ = std::move(changed);
}

void QtScreens::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { changed(); });
    // The scale factor shows in the dots per inch Qt reports.
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { changed(); });
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, [this] { changed(); });
}

void QtScreens::changed() {
    if (changed_)
        changed_();
}

}  // namespace skv
