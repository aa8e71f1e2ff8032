// Draws the invalid-picture message box as skv shows it, with the same Qt
// and fonts on the same display, and saves it as a PNG. The end-to-end test
// compares skv's box against this picture to check its text.
// Usage: update_box_reference <out.png>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: update_box_reference <out.png>\n");
        return 2;
    }
    QMessageBox box(QMessageBox::Critical, "Skyvane Error",
                    "Invalid image file.  Make sure you define the url of the image you want to "
                    "disply, not the web page.  Automatic updates are disabled until this is "
                    "corrected.");
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.show();
    QApplication::processEvents();
    return box.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
