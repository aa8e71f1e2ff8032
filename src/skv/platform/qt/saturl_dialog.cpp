#include "skv/platform/qt/saturl_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "skv/platform/qt/qt_dialogs.h"
#include "skv/platform/qt/status_fit.h"

namespace skv {

namespace {

// Room the window frame and the dialog's margins take beside its contents.
constexpr int kFrameAllowance = 64;
constexpr int kAddressBoxWidth = 420;
constexpr int kMaxStatusLines = 6;

QLineEdit* textBox(const char* name, const std::string& value, bool password = false) {
    auto* box =
        new QLineEdit(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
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

bool isControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

std::string utf8(const QLineEdit* box) {
    const QByteArray bytes = box->text().toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
    // The dialog never grows past the screen's available area.
    const QRect screenArea = screen()->availableGeometry();
    const int room = std::max(200, screenArea.width() - kFrameAllowance);
    durl_->setMinimumWidth(std::min(kAddressBoxWidth, room / 2));
    nurl_->setMinimumWidth(std::min(kAddressBoxWidth, room / 2));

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
    const QString statusText = QString::fromStdString(form.lateststatus());
    QLabel* status = plainLabel(QString());
    status->setObjectName("lateststatus");
    status->setWordWrap(true);
    const int statusWidth = std::min(room, kAddressBoxWidth + 200);
    const int statusLines =
        std::clamp(screenArea.height() / 3 / std::max(1, status->fontMetrics().lineSpacing()), 1,
                   kMaxStatusLines);
    const QString shown =
        fitStatusText(statusText, status->fontMetrics(), statusWidth, statusLines);
    status->setText(shown);
    status->setMaximumWidth(statusWidth);
    if (shown != statusText)
        status->setToolTip(statusText);
    grid->addWidget(status, 7, 0, 1, 3);

    QPushButton* ok = plainButton("&OK", "OKCMD");
    QPushButton* cancel = plainButton("&Cancel", "OKCANCEL");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch();
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 8, 0, 1, 3);

    controlNote_ = plainLabel(
        "Line breaks and other control characters cannot be part of an address, a user id or a "
        "password; they were removed.");
    controlNote_->setObjectName("controlnote");
    controlNote_->setWordWrap(true);
    controlNote_->hide();
    grid->addWidget(controlNote_, 9, 0, 1, 3);
    for (QLineEdit* box : {durl_, duid_, dpw_, nurl_, nuid_, npw_}) {
        connect(box, &QLineEdit::textChanged, this, [this, box] { removeControlCharacters(box); });
    }

    grid->setSizeConstraint(QLayout::SetFixedSize);
    setLayout(grid);

    connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void SaturlDialog::removeControlCharacters(QLineEdit* box) {
    const QString text = box->text();
    QString clean;
    clean.reserve(text.size());
    int cursor = box->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isControl(text[i])) {
            clean += text[i];
        } else if (i < box->cursorPosition()) {
            --cursor;
        }
    }
    if (clean.size() == text.size())
        return;
    box->setText(clean);  // comes back here once, with nothing left to remove
    box->setCursorPosition(cursor);
    controlNote_->show();
}

void SaturlDialog::pressOk() {
    form_.ok({utf8(durl_), utf8(duid_), utf8(dpw_), utf8(nurl_), utf8(nuid_), utf8(npw_)});
    accept();
}

void SaturlDialog::reject() {
    form_.cancel();
    QDialog::reject();
}

void QtSatUrlDialog::showModal(SatUrlForm& form) {
    SaturlDialog dialog(form);
    keepTrayUsable(dialog);
    dialog.exec();
}

}  // namespace skv
