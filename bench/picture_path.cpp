// The picture path of one update, from the downloaded file to the written
// bitmap, as a program the benchmark script times and measures.
// Usage: picture_path <downloaded file> <working folder> [png] [fit]
//   With "png" the download is treated as a PNG address: it is handed on to
//   temp.gif first. Writes <working folder>/temp.bmp. With "fit" the bitmap
//   is then read back and fitted to a 1920 x 1080 screen, as the root window
//   painter does once the decoded picture is released.

#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <string>

#include "skv/app/limits_file.h"
#include "skv/platform/linux/wallpaper/x11_root_painter.h"
#include "skv/platform/qt/picture/qt_picture_converter.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: picture_path <downloaded file> <working folder> [png] [fit]\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string folder = std::string(argv[2]) + "/";
    bool png = false, fit = false;
    for (int i = 3; i < argc; ++i) {
        png = png || std::string(argv[i]) == "png";
        fit = fit || std::string(argv[i]) == "fit";
    }
    skv::QtPictureConverter pictures(skv::ProgramLimits{}.maxPicturePixels());
    std::string gif = input;
    if (png) {
        gif = folder + "temp.gif";
        const skv::StepOutcome converted = pictures.convertPng(input, gif);
        if (!converted.ok) {
            std::fprintf(stderr, "%s\n", converted.reason.c_str());
            return 1;
        }
    }
    for (const skv::StepOutcome& step :
         {pictures.load(gif), pictures.writeBitmap(folder + "temp.bmp")}) {
        if (!step.ok) {
            std::fprintf(stderr, "%s\n", step.reason.c_str());
            return 1;
        }
    }
    pictures.release();
    if (fit) {
        QImageReader reader(QString::fromStdString(folder + "temp.bmp"), "bmp");
        QImage bitmap;
        if (!reader.read(&bitmap)) {
            std::fprintf(stderr, "cannot read the bitmap back\n");
            return 1;
        }
        if (skv::fitOnBlack(bitmap, 1920, 1080).isNull())
            return 1;
    }
    return 0;
}
