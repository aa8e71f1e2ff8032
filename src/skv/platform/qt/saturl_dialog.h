#pragma once
// The picture-address dialog "Satellite URL Definition": the day and night
// addresses with their optional user ids and passwords, and the status of
// the last update.

#include <QDialog>

#include "skv/app/update/update_ports.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace skv {

class SaturlDialog : public QDialog {
  public:
    explicit SaturlDialog(SatUrlForm& form, QWidget* parent = nullptr);

    // Cancel, Escape and closing the window by its frame all end here.
    void reject() override;

  private:
    void pressOk();
    // Pasted or typed line breaks and other control characters leave the
    // box at once, and a note under the buttons says so.
    void removeControlCharacters(QLineEdit* box);

    SatUrlForm& form_;
    QLineEdit* durl_;
    QLineEdit* duid_;
    QLineEdit* dpw_;
    QLineEdit* nurl_;
    QLineEdit* nuid_;
    QLineEdit* npw_;
    QLabel* controlNote_;
};

// Shows a new dialog modally for each "Change Satellite URLs" and releases it
// after it has closed.
class QtSatUrlDialog : public SatUrlDialog {
  public:
    void showModal(SatUrlForm& form) override;
};

}  // namespace skv
