// The Qt adapters on the offscreen platform: message boxes, the tray picture
// loader, the tray's clicks, the event pump's wait, the timer and the locale
// separators.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <utility>

#include "skv/platform/qt/qt_dialogs.h"
#include "skv/platform/qt/qt_event_pump.h"
#include "skv/platform/qt/qt_tray_click_filter.h"
#include "skv/platform/qt/qt_tray_icon.h"
#include "skv/platform/qt/qt_update_timer.h"
#include "skv/platform/qt/system_clock.h"

namespace {

class QtAdapters : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "skv_platform_qt_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    static QApplication* app_;
};

QApplication* QtAdapters::app_ = nullptr;

struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Answers the next message box by a key press once it is open, and records
// what it showed.
void answerNextBox(SeenBox& seen, int key) {
    QTimer::singleShot(0, [&seen, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        if (box->defaultButton() != nullptr)
            seen.defaultButton = box->defaultButton()->text();
        if (key == Qt::Key_Escape) {
            box->reject();
        } else {
            QPushButton* target = box->defaultButton();
            ASSERT_NE(target, nullptr);
            target->click();
        }
    });
}

TEST_F(QtAdapters, OkBoxShowsExactTextTitleAndIcon) {
    skv::QtDialogs dialogs;
    SeenBox seen;
    answerNextBox(seen, Qt::Key_Return);
    const int answer = dialogs.messageBox(
        "Satellite file read error.  Resetting to default settings and continuing.", "Error",
        skv::BoxIcon::Critical, skv::BoxButtons::Ok);
    EXPECT_EQ(answer, skv::kBoxOk);
    EXPECT_EQ(seen.text,
              "Satellite file read error.  Resetting to default settings and continuing.");
    EXPECT_EQ(seen.title, "Error");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons.size(), 1);

    answerNextBox(seen, Qt::Key_Escape);
    EXPECT_EQ(
        dialogs.messageBox("fileexists error", "Skyvane", skv::BoxIcon::None, skv::BoxButtons::Ok),
        skv::kBoxOk);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

// While a box waits for its answer, another top-level window (here a stand-in
// for the tray icon's window) still takes clicks, so the tray menu can be
// opened and "End Skyvane" chosen.
TEST_F(QtAdapters, AWaitingBoxLeavesTheOtherWindowsUsable) {
    QPushButton trayStandIn("tray");
    trayStandIn.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trayStandIn));
    int clicks = 0;
    QObject::connect(&trayStandIn, &QPushButton::clicked, [&] { ++clicks; });
    bool boxWaited = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxWaited = box->isVisible();
        // Through the window, as the window system delivers it, so that a
        // blocked window would not get it.
        QTest::mouseClick(trayStandIn.windowHandle(), Qt::LeftButton, {},
                          trayStandIn.rect().center());
        box->defaultButton()->click();
    });
    skv::QtDialogs dialogs;
    dialogs.messageBox("Invalid image file.", "Skyvane Error", skv::BoxIcon::Critical,
                       skv::BoxButtons::Ok);
    EXPECT_TRUE(boxWaited);
    EXPECT_EQ(clicks, 1);
}

TEST_F(QtAdapters, RetryCancelDefaultsToRetryAndEscapeCancels) {
    skv::QtDialogs dialogs;
    SeenBox seen;
    answerNextBox(seen, Qt::Key_Return);
    EXPECT_EQ(dialogs.messageBox("t", "x", skv::BoxIcon::Critical, skv::BoxButtons::RetryCancel),
              skv::kBoxRetry);
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_EQ(seen.defaultButton, "Retry");
    answerNextBox(seen, Qt::Key_Escape);
    EXPECT_EQ(dialogs.messageBox("t", "x", skv::BoxIcon::Critical, skv::BoxButtons::RetryCancel),
              skv::kBoxCancel);
}

TEST_F(QtAdapters, TrayPictureComesFromTheFileOrIsEmpty) {
    const QIcon good = skv::QtTrayIcon::loadIcon(SKYVANE_ASSETS_DIR "/goodcloud.ico");
    const QImage g = good.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(g.size(), QSize(32, 32));
    EXPECT_EQ(g.pixel(16, 18), qRgba(255, 255, 255, 255));  // inside the cloud
    EXPECT_EQ(qAlpha(g.pixel(0, 0)), 0);                    // corner is clear

    const QImage b = skv::QtTrayIcon::loadIcon(SKYVANE_ASSETS_DIR "/badcloud.ico")
                         .pixmap(32, 32)
                         .toImage()
                         .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(b.pixel(21, 20), qRgba(224, 32, 32, 255));  // the red cross

    const QIcon missing = skv::QtTrayIcon::loadIcon("/nonexistent/goodcloud.ico");
    EXPECT_FALSE(missing.isNull());
    const QImage m = missing.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(m.pixel(16, 16)), 0);
}

TEST_F(QtAdapters, OnlyTheRightButtonsReleaseOpensTheMenu) {
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        skv::TrayMouseAction action;
    };
    using A = skv::TrayMouseAction;
    const Case cases[] = {
        {QEvent::MouseButtonPress, Qt::RightButton, A::Swallow},
        {QEvent::MouseButtonDblClick, Qt::RightButton, A::Swallow},
        {QEvent::MouseButtonRelease, Qt::RightButton, A::OpenMenu},
        {QEvent::MouseButtonPress, Qt::LeftButton, A::PassOn},
        {QEvent::MouseButtonRelease, Qt::LeftButton, A::PassOn},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, A::PassOn},
        {QEvent::MouseButtonPress, Qt::MiddleButton, A::PassOn},
        {QEvent::MouseButtonRelease, Qt::MiddleButton, A::PassOn},
        {QEvent::MouseMove, Qt::NoButton, A::PassOn},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skv::trayMouseAction(c.type, c.button), c.action)
            << "event " << c.type << ", button " << c.button;
    }
}

// A window that records the mouse events that reach it. Without Q_OBJECT it
// keeps the class name of its base, which the filter below is told to watch.
template <typename Base>
class Recording : public Base {
  public:
    QList<std::pair<QEvent::Type, Qt::MouseButton>> seen;

  protected:
    void mousePressEvent(QMouseEvent* e) override { seen.append({e->type(), e->button()}); }
    void mouseReleaseEvent(QMouseEvent* e) override { seen.append({e->type(), e->button()}); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { seen.append({e->type(), e->button()}); }
};

void sendMouse(QWidget& to, QEvent::Type type, Qt::MouseButton button, QPoint global) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(4, 5), QPointF(global), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&to, &event);
}

TEST_F(QtAdapters, TrayWindowOpensTheMenuOnReleaseAndQtNeverSeesTheRightButton) {
    QList<QPoint> opened;
    skv::TrayClickFilter filter([&opened](const QPoint& p) { opened.append(p); }, "QLabel");
    EXPECT_FALSE(filter.trayWindowExists());
    Recording<QLabel> trayWindow;
    Recording<QWidget> otherWindow;
    EXPECT_TRUE(filter.trayWindowExists());
    QCoreApplication::instance()->installEventFilter(&filter);

    // The press shows nothing and does not reach the window (where Qt would
    // report the context activation); the release opens the menu where it is.
    sendMouse(trayWindow, QEvent::MouseButtonPress, Qt::RightButton, {700, 10});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(trayWindow.seen.isEmpty());
    sendMouse(trayWindow, QEvent::MouseButtonRelease, Qt::RightButton, {701, 12});
    EXPECT_EQ(opened, QList<QPoint>{QPoint(701, 12)});
    EXPECT_TRUE(trayWindow.seen.isEmpty());

    // Left, middle and double clicks go on to Qt, whose activations are
    // ignored, and open nothing.
    opened.clear();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton}) {
        sendMouse(trayWindow, QEvent::MouseButtonPress, b, {700, 10});
        sendMouse(trayWindow, QEvent::MouseButtonRelease, b, {700, 10});
    }
    sendMouse(trayWindow, QEvent::MouseButtonDblClick, Qt::LeftButton, {700, 10});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(trayWindow.seen.size(), 5);

    // Other windows of the program keep their right button.
    sendMouse(otherWindow, QEvent::MouseButtonPress, Qt::RightButton, {5, 5});
    sendMouse(otherWindow, QEvent::MouseButtonRelease, Qt::RightButton, {5, 5});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(otherWindow.seen.size(), 2);
    QCoreApplication::instance()->removeEventFilter(&filter);
}

TEST_F(QtAdapters, WithoutAnXEmbedWindowOnlyTheContextActivationAsksForTheMenu) {
    QWidget window;
    skv::QtTrayIcon icon(&window);
    auto* tray = icon.findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    QSignalSpy asked(&icon, &skv::QtTrayIcon::menuRequested);
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick,
                        QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
        emit tray->activated(reason);
    }
    EXPECT_EQ(asked.count(), 0);
    emit tray->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(asked.count(), 1);
    // Right-button events on an ordinary window are not the tray's.
    Recording<QWidget> other;
    sendMouse(other, QEvent::MouseButtonPress, Qt::RightButton, {5, 5});
    sendMouse(other, QEvent::MouseButtonRelease, Qt::RightButton, {5, 5});
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(other.seen.size(), 2);
}

TEST_F(QtAdapters, TrayEntryKeepsItsTooltipAndStaysWithoutAPicture) {
    QWidget window;
    skv::QtTrayIcon icon(&window);
    auto* tray = icon.findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    icon.add("/nonexistent/goodcloud.ico", "Skyvane");
    EXPECT_TRUE(tray->isVisible());
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_EQ(tray->toolTip(), "Skyvane");
    icon.modify(SKYVANE_ASSETS_DIR "/badcloud.ico", "Skyvane retrieve error- x");
    EXPECT_EQ(tray->toolTip(), "Skyvane retrieve error- x");
    icon.remove();
    EXPECT_FALSE(tray->isVisible());
}

// What a tooltip label (automatic text format) shows for the tooltip.
QString shownAsTooltip(const QString& tooltip) {
    if (!Qt::mightBeRichText(tooltip))
        return tooltip;
    QTextDocument doc;
    doc.setHtml(tooltip);
    return doc.toPlainText();
}

TEST_F(QtAdapters, TooltipMarkupIsShownAsItsCharacters) {
    QWidget window;
    skv::QtTrayIcon icon(&window);
    auto* tray = icon.findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    for (const char* text : {"Skyvane retrieve error- Server returned 599 <img src=/dev/zero>",
                             "<b>bold</b> &amp;  two blanks", "Skyvane"}) {
        icon.modify(SKYVANE_ASSETS_DIR "/badcloud.ico", text);
        EXPECT_EQ(shownAsTooltip(tray->toolTip()), QString::fromUtf8(text)) << text;
        EXPECT_FALSE(tray->toolTip().contains("<img")) << text;
    }
}

TEST_F(QtAdapters, WaitReturnsWhenAnEventArrives) {
    skv::QtEventPump pump;
    bool fired = false;
    QTimer::singleShot(10, [&fired] { fired = true; });
    for (int i = 0; i < 100 && !fired; ++i) pump.waitForEvents(1000);
    EXPECT_TRUE(fired);
}

TEST_F(QtAdapters, UpdateTimerStartsDisabledAtSixtySeconds) {
    skv::QtUpdateTimer timer;
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(timer.qtimer().interval(), 60000);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isEnabled());
    timer.setInterval(65000);
    EXPECT_EQ(timer.qtimer().interval(), 65000);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.isEnabled());
}

TEST_F(QtAdapters, SeparatorsFollowTheLocale) {
    struct Case {
        QLocale locale;
        std::string date;
        std::string time;
    };
    for (const Case& c : {Case{QLocale(QLocale::English, QLocale::UnitedStates), "/", ":"},
                          Case{QLocale(QLocale::German, QLocale::Germany), ".", ":"},
                          Case{QLocale(QLocale::Finnish, QLocale::Finland), ".", "."}}) {
        QLocale::setDefault(c.locale);
        const skv::DateTimeSeparators s = skv::localeDateTimeSeparators();
        EXPECT_EQ(s.date, c.date) << c.locale.name().toStdString();
        EXPECT_EQ(s.time, c.time) << c.locale.name().toStdString();
    }
    QLocale::setDefault(QLocale::c());
}

}  // namespace
