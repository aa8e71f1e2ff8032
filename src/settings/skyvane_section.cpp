#include "skyvane_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/skv_status_text.h"

namespace skv {

namespace {

constexpr auto kEndWait = std::chrono::seconds(10);

QLabel* plainLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

SkyvaneSection::SkyvaneSection(RunningSkv& skv, std::chrono::milliseconds refreshEvery,
                               QWidget* parent)
    : QWidget(parent), skv_(skv) {
    running_ = plainLabel("skvRunning");
    lastUpdate_ = plainLabel("skvLastUpdate");
    picture_ = plainLabel("skvPicture");
    outcome_ = plainLabel("skvCommandOutcome");
    updateButton_ = new QPushButton("&Update now");
    updateButton_->setObjectName("skvUpdateNow");
    updateButton_->setToolTip("Skyvane fetches the picture now, as its menu's Force Update does");
    endButton_ = new QPushButton("&End Skyvane");
    endButton_->setObjectName("skvEnd");
    endButton_->setToolTip(
        "Ends Skyvane as its menu's End Skyvane does; it starts again at the next login "
        "while Run Skyvane is ticked");
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(static_cast<int>(refreshEvery.count()));
    connect(refreshTimer_, &QTimer::timeout, this, &SkyvaneSection::refresh);
    connect(updateButton_, &QPushButton::clicked, this, &SkyvaneSection::updateNow);
    connect(endButton_, &QPushButton::clicked, this, &SkyvaneSection::endSkyvane);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(updateButton_);
    buttons->addWidget(endButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(running_);
    layout->addWidget(lastUpdate_);
    layout->addWidget(picture_);
    layout->addLayout(buttons);
    layout->addWidget(outcome_);
    layout->addStretch();
    refresh();
}

void SkyvaneSection::refresh() {
    const SkvStatusTexts texts = describeSkvStatus(skv_.status());
    running_->setText(QString::fromStdString(texts.running));
    lastUpdate_->setText(QString::fromStdString(texts.lastUpdate));
    picture_->setText(QString::fromStdString(texts.picture));
    updateButton_->setEnabled(texts.commandsPossible);
    endButton_->setEnabled(texts.commandsPossible);
}

void SkyvaneSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    refreshTimer_->start();
}

void SkyvaneSection::hideEvent(QHideEvent* event) {
    refreshTimer_->stop();
    QWidget::hideEvent(event);
}

void SkyvaneSection::updateNow() {
    const CommandOutcome sent = skv_.update();
    outcome_->setText(QString::fromStdString(
        sent.problem.empty() ? "Skyvane is fetching the picture." : sent.problem));
    refresh();
}

void SkyvaneSection::endSkyvane() {
    const StopOutcome stopped = skv_.end(kEndWait);
    outcome_->setText(
        QString::fromStdString(stopped.problem.empty() ? "Skyvane has ended." : stopped.problem));
    refresh();
}

}  // namespace skv
