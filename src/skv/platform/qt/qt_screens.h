#pragma once
// The monitors as Qt sees them: each QScreen's geometry times its device
// pixel ratio (physical pixels), the virtual desktop as one screen when Qt
// lists none, and a call whenever a screen comes, goes or changes size or
// scale.

#include <QObject>
#include <functional>
#include <vector>

#include "skv/view/display_ports.h"

class QScreen;

namespace skv {

class QtScreens : public QObject, public view::Screens {
  public:
    QtScreens();
    std::vector<view::Monitor> monitors() const override;
    void onChanged(std::function<void()> changed) override;

  private:
    void watch(QScreen* screen);
    void changed();

    std::function<void()> changed_;
};

}  // namespace skv
