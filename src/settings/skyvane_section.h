#pragma once
// The "Skyvane" section of the settings window: whether skv runs, its last
// update's time and outcome and the picture's age, with "Update now" and
// "End Skyvane", which do what the tray menu's "Force Update" and "End
// Skyvane" do. It asks the running skv (through the RunningSkv port) every
// few seconds while it is shown and after each button.

#include <QWidget>
#include <chrono>

#include "skv/app/instance_channel.h"

class QLabel;
class QPushButton;
class QTimer;

namespace skv {

class SkyvaneSection : public QWidget {
    Q_OBJECT
  public:
    SkyvaneSection(RunningSkv& skv, std::chrono::milliseconds refreshEvery,
                   QWidget* parent = nullptr);

    // Asks skv now and shows what it says.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateNow();
    void endSkyvane();

    RunningSkv& skv_;
    QLabel* running_;
    QLabel* lastUpdate_;
    QLabel* picture_;
    QLabel* outcome_;
    QPushButton* updateButton_;
    QPushButton* endButton_;
    QTimer* refreshTimer_;
};

}  // namespace skv
