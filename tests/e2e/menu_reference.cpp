// Draws a tray menu with the four captions skv's menu must show, with the
// same Qt and fonts on the same display, and saves it as a PNG. The
// end-to-end test compares skv's open menu against this picture.
// Usage: menu_reference <out.png>

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: menu_reference <out.png>\n");
        return 2;
    }
    QMenu menu;
    for (const char* caption : {"Change Satellite URLs", "Force Update", "Quit", "End Skyvane"}) {
        menu.addAction(QString::fromUtf8(caption));
    }
    menu.ensurePolished();
    menu.adjustSize();
    return menu.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
