#include "skv/desktop/saturl_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace skv {

namespace {

QLineEdit* textBox(const char* name, const std::string& value, bool password = false) {
    auto* box = new QLineEdit(QString::fromStdString(value));
    box->setObjectName(name);
    if (password) {
        box->setEchoMode(QLineEdit::Password);
        // Typed characters show as "*" rather than the style's bullet.
        box->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    }
    return box;
}

QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* plainButton(const char* text, const char* name) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(name);
    // Neither button answers Enter: only a click or its access key presses it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

SaturlDialog::SaturlDialog(SatUrlForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setWindowTitle("Satellite URL Definition");
    const UrlSettingsRecord& values = form.values();

    durl_ = textBox("durl", values.durl);
    duid_ = textBox("duid", values.duid);
    dpw_ = textBox("dpw", values.dpw, true);
    nurl_ = textBox("nurl", values.nurl);
    nuid_ = textBox("nuid", values.nuid);
    npw_ = textBox("npw", values.npw, true);
    durl_->setMinimumWidth(420);
    nurl_->setMinimumWidth(420);

    auto* grid = new QGridLayout;
    grid->addWidget(
        plainLabel("Enter the location of the graphic you want to display, not the html page.  "),
        0, 0, 1, 3);
    auto addRow = [grid](int row, const char* caption, QLineEdit* box, bool optional) {
        grid->addWidget(plainLabel(caption), row, 0);
        if (optional) {
            grid->addWidget(box, row, 1);
            grid->addWidget(plainLabel("(optional)"), row, 2);
        } else {
            grid->addWidget(box, row, 1, 1, 2);
        }
    };
    addRow(1, "Day image (URL)", durl_, false);
    addRow(2, "Userid:", duid_, true);
    addRow(3, "Password:", dpw_, true);
    addRow(4, "Night image (URL)", nurl_, false);
    addRow(5, "Userid:", nuid_, true);
    addRow(6, "Password:", npw_, true);
    QLabel* status = plainLabel(QString::fromStdString(form.lateststatus()));
    status->setObjectName("lateststatus");
    grid->addWidget(status, 7, 0, 1, 3);

    QPushButton* ok = plainButton("&OK", "OKCMD");
    QPushButton* cancel = plainButton("&Cancel", "OKCANCEL");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch();
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 8, 0, 1, 3);

    grid->setSizeConstraint(QLayout::SetFixedSize);
    setLayout(grid);

    connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void SaturlDialog::pressOk() {
    form_.ok({durl_->text().toStdString(), duid_->text().toStdString(), dpw_->text().toStdString(),
              nurl_->text().toStdString(), nuid_->text().toStdString(),
              npw_->text().toStdString()});
    accept();
}

void SaturlDialog::reject() {
    form_.cancel();
    QDialog::reject();
}

void QtSatUrlDialog::showModal(SatUrlForm& form) {
    SaturlDialog dialog(form);
    dialog.exec();
}

}  // namespace skv
