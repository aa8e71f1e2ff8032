// The picture path of one update, from the downloaded file to the written
// bitmap, as a program the benchmark script times and measures.
// Usage: picture_path <downloaded file> <working folder> [png]
//   With "png" the download is treated as a PNG address: it is handed on to
//   temp.gif first. Writes <working folder>/temp.bmp.

#include <cstdio>
#include <string>

#include "skv/app/limits_file.h"
#include "skv/platform/picture/qt_picture_converter.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: picture_path <downloaded file> <working folder> [png]\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string folder = std::string(argv[2]) + "/";
    const bool png = argc > 3 && std::string(argv[3]) == "png";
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
    return 0;
}
