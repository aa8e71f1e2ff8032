#include "skv/platform/qt/saturl_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

namespace {

class QtApp : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

  private:
    int argc_ = 1;
    char name_[16] = "saturl_test";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

const skv::UrlSettingsRecord kStored{"http://h/day.gif",   "dayuser",   "daypw",
                                     "http://h/night.gif", "nightuser", "nightpw"};

struct DialogFixture : ::testing::Test {
    skv::SkvContext ctx;
    skv::SatUrlForm form{ctx};
    void SetUp() override {
        ctx.UrlSettings = kStored;
        ctx.statusText = "Skyvane status - <b>OK</b>";
        ctx.updatePending = rt::kTrue;
    }
    template <typename T>
    static T* child(QWidget& dialog, const char* name) {
        T* found = dialog.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString textAt(QGridLayout* grid, int row, int column) {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        if (item == nullptr || item->widget() == nullptr)
            return "<none>";
        if (auto* label = qobject_cast<QLabel*>(item->widget()))
            return label->text();
        return item->widget()->objectName();
    }
};

TEST_F(DialogFixture, RowsCaptionsNotesAndButtonsAreAsTheUserSeesThem) {
    skv::SaturlDialog dialog(form);
    EXPECT_EQ(dialog.windowTitle(), "Satellite URL Definition");
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->sizeConstraint(), QLayout::SetFixedSize);

    const char* const rows[][3] = {
        {"Enter the location of the graphic you want to display, not the html page.  ",
         "Enter the location of the graphic you want to display, not the html page.  ",
         "Enter the location of the graphic you want to display, not the html page.  "},
        {"Day image (URL)", "durl", "durl"},
        {"Userid:", "duid", "(optional)"},
        {"Password:", "dpw", "(optional)"},
        {"Night image (URL)", "nurl", "nurl"},
        {"Userid:", "nuid", "(optional)"},
        {"Password:", "npw", "(optional)"},
        {"Skyvane status - <b>OK</b>", "Skyvane status - <b>OK</b>", "Skyvane status - <b>OK</b>"},
    };
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(textAt(grid, row, column).toStdString(), rows[row][column])
                << "row " << row + 1 << " column " << column + 1;
        }
    }
    EXPECT_EQ(child<QLabel>(dialog, "lateststatus")->textFormat(), Qt::PlainText);

    for (const char* name : {"dpw", "npw"}) {
        QLineEdit* box = child<QLineEdit>(dialog, name);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password) << name;
        EXPECT_TRUE(box->styleSheet().contains("lineedit-password-character: 42")) << name;
    }
    for (const char* name : {"durl", "duid", "nurl", "nuid"}) {
        EXPECT_EQ(child<QLineEdit>(dialog, name)->echoMode(), QLineEdit::Normal) << name;
    }

    QPushButton* ok = child<QPushButton>(dialog, "OKCMD");
    QPushButton* cancel = child<QPushButton>(dialog, "OKCANCEL");
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_EQ(cancel->text(), "&Cancel");
    for (QPushButton* button : {ok, cancel}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
    dialog.show();
    EXPECT_LT(ok->geometry().x(), cancel->geometry().x());
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST_F(DialogFixture, BoxesStartWithTheStoredValues) {
    skv::SaturlDialog dialog(form);
    const std::pair<const char*, std::string> expected[] = {
        {"durl", kStored.durl}, {"duid", kStored.duid}, {"dpw", kStored.dpw},
        {"nurl", kStored.nurl}, {"nuid", kStored.nuid}, {"npw", kStored.npw}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(child<QLineEdit>(dialog, name)->text().toStdString(), value) << name;
    }
}

TEST_F(DialogFixture, OkCopiesTheSixTextsAsTypedAndAsksForAnUpdate) {
    ctx.updatePending = rt::kFalse;
    skv::SaturlDialog dialog(form);
    dialog.show();
    child<QLineEdit>(dialog, "durl")->setText("  http://new/d.jpg ");
    child<QLineEdit>(dialog, "duid")->setText("");
    child<QLineEdit>(dialog, "dpw")->setText("p\"w,1");
    child<QLineEdit>(dialog, "nuid")->setText(" u ");
    QTest::mouseClick(child<QPushButton>(dialog, "OKCMD"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ctx.UrlSettings, (skv::UrlSettingsRecord{"  http://new/d.jpg ", "", "p\"w,1",
                                                       kStored.nurl, " u ", kStored.npw}));
    EXPECT_EQ(ctx.updatePending, rt::kTrue);
}

TEST_F(DialogFixture, CancelEscapeAndTheWindowFrameAllCancel) {
    const std::pair<const char*, std::function<void(skv::SaturlDialog&)>> ways[] = {
        {"Cancel button",
         [](skv::SaturlDialog& d) {
             QTest::mouseClick(d.findChild<QPushButton*>("OKCANCEL"), Qt::LeftButton);
         }},
        {"Escape",
         [](skv::SaturlDialog& d) {
             QTest::keyClick(d.findChild<QLineEdit*>("durl"), Qt::Key_Escape);
         }},
        {"window frame", [](skv::SaturlDialog& d) { d.close(); }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        ctx.updatePending = rt::kTrue;
        skv::SaturlDialog dialog(form);
        dialog.show();
        child<QLineEdit>(dialog, "durl")->setText("http://typed/but/cancelled.gif");
        act(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(ctx.updatePending, rt::kFalse);
        EXPECT_EQ(ctx.UrlSettings, kStored);
    }
}

TEST_F(DialogFixture, EnterInATextBoxPressesNeitherButton) {
    skv::SaturlDialog dialog(form);
    dialog.show();
    QLineEdit* box = child<QLineEdit>(dialog, "nurl");
    box->setText("http://changed/n.gif");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ctx.UrlSettings, kStored);
    EXPECT_EQ(ctx.updatePending, rt::kTrue);
}

TEST_F(DialogFixture, LineBreaksAndControlCharactersLeaveTheBoxWithANote) {
    skv::SaturlDialog dialog(form);
    dialog.show();
    QLabel* note = child<QLabel>(dialog, "controlnote");
    EXPECT_FALSE(note->isVisible());
    QLineEdit* durl = child<QLineEdit>(dialog, "durl");
    durl->clear();
    durl->insert("http://h/a\r\nb.gif");  // what a paste inserts
    EXPECT_EQ(durl->text(), "http://h/ab.gif");
    EXPECT_EQ(durl->cursorPosition(), durl->text().size());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->textFormat(), Qt::PlainText);
    child<QLineEdit>(dialog, "duid")->insert(QString("a\tb\x7f") + QChar(0x85) + "c");
    child<QLineEdit>(dialog, "npw")->setText("pw\n");
    QLineEdit* nuid = child<QLineEdit>(dialog, "nuid");
    QTest::keyClicks(nuid, "x");
    QTest::keyClick(nuid, Qt::Key_Return);
    QTest::keyClicks(nuid, "y");
    QTest::mouseClick(child<QPushButton>(dialog, "OKCMD"), Qt::LeftButton);
    EXPECT_EQ(ctx.UrlSettings, (skv::UrlSettingsRecord{"http://h/ab.gif", "dayuserabc", kStored.dpw,
                                                       kStored.nurl, "nightuserxy", "pw"}));
}

TEST_F(DialogFixture, TextThatIsNotUtf8IsShownAsWindows1252AndKeptWhenUnchanged) {
    ctx.UrlSettings.durl = "http://h/caf\xe9.gif";
    ctx.UrlSettings.nuid = "Jos\xe9 \x80";
    skv::SaturlDialog dialog(form);
    dialog.show();
    EXPECT_EQ(child<QLineEdit>(dialog, "durl")->text(),
              QString::fromUtf8("http://h/caf\u00e9.gif"));
    EXPECT_EQ(child<QLineEdit>(dialog, "nuid")->text(), QString::fromUtf8("Jos\u00e9 \u20ac"));
    child<QLineEdit>(dialog, "nuid")->setText(QString::fromUtf8("Ren\u00e9"));
    QTest::mouseClick(child<QPushButton>(dialog, "OKCMD"), Qt::LeftButton);
    // Untouched: the stored bytes; changed: UTF-8.
    EXPECT_EQ(ctx.UrlSettings.durl, "http://h/caf\xe9.gif");
    EXPECT_EQ(ctx.UrlSettings.nuid, "Ren\xc3\xa9");
}

// A status naming a long address once opened the dialog 3183 pixels wide on
// a 1024-pixel screen. Whatever the status, the dialog fits the screen, the
// status keeps its start and end, and its whole text is the tooltip.
TEST_F(DialogFixture, ALongStatusNeverMakesTheDialogLargerThanTheScreen) {
    const std::string longAddress =
        "https://pictures.example/" + std::string(900, 'x') + "/end.jpg";
    const std::string longStatus = "Rretrieve error- Host not found: " + longAddress;
    const std::string manyWords = [] {
        std::string s = "Rretrieve error-";
        for (int i = 0; i < 400; ++i) s += " word" + std::to_string(i);
        return s;
    }();
    for (const std::string& status : {longStatus, manyWords}) {
        ctx.statusText = status;
        skv::SaturlDialog dialog(form);
        dialog.show();
        QApplication::processEvents();
        const QRect area = dialog.screen()->availableGeometry();
        EXPECT_LE(dialog.frameGeometry().width(), area.width()) << status.substr(0, 40);
        EXPECT_LE(dialog.frameGeometry().height(), area.height()) << status.substr(0, 40);
        auto* label = child<QLabel>(dialog, "lateststatus");
        EXPECT_EQ(label->toolTip().toStdString(), status);
        EXPECT_TRUE(label->text().startsWith("Rretrieve error- ")) << label->text().toStdString();
        // Every line it shows is inside the dialog, none cut off below.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->geometry().right(), dialog.width());
        // The buttons stay within reach.
        EXPECT_LE(child<QPushButton>(dialog, "OKCANCEL")->geometry().right(), dialog.width());
    }
    ctx.statusText = longStatus;
    skv::SaturlDialog dialog(form);
    EXPECT_TRUE(child<QLabel>(dialog, "lateststatus")->text().endsWith("end.jpg"));
}

TEST_F(DialogFixture, ModalDialogReturnsAfterItHasClosed) {
    ctx.updatePending = rt::kFalse;
    bool sawModal = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // It waits, yet blocks no other window: the tray stays usable.
        sawModal = modal != nullptr && modal->windowModality() == Qt::WindowModal;
        if (modal != nullptr) {
            modal->findChild<QLineEdit*>("nurl")->setText("http://other/n.gif");
            QTest::mouseClick(modal->findChild<QPushButton*>("OKCMD"), Qt::LeftButton);
        }
    });
    skv::QtSatUrlDialog port;
    port.showModal(form);
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(ctx.UrlSettings.nurl, "http://other/n.gif");
    EXPECT_EQ(ctx.updatePending, rt::kTrue);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
