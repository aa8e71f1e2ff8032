#include "skv/platform/qt/picture/png_eight_bit.h"

#include <png.h>

#include <csetjmp>

namespace skv {

namespace {

// What libpng's callbacks need; lives in the caller's frame, so a jump out
// of libpng leaves it intact.
struct PngRead {
    QIODevice* input = nullptr;
    std::string why;
};

void onError(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    if (read->why.empty())
        read->why = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep data, png_size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    qint64 got = 0;
    while (got < static_cast<qint64>(length)) {
        const qint64 n = read->input->read(reinterpret_cast<char*>(data) + got,
                                           static_cast<qint64>(length) - got);
        if (n <= 0) {
            read->why = n < 0 ? read->input->errorString().toStdString() : "the data ends early";
            png_error(png, "read failed");
        }
        got += n;
    }
}

// The decode itself, in a frame of its own with nothing to destroy, so that
// libpng's jump back to setjmp skips no destructor.
bool decode(png_structp png, png_infop info, QImage& image) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const bool alpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);  // QRgb lies in memory as blue, green, red, alpha
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image = QImage(static_cast<int>(width), static_cast<int>(height),
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        png_error(png, "not enough memory for the picture");
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, image.scanLine(static_cast<int>(y)), nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool decodePngEightBit(QIODevice& input, QImage& image, std::string& why) {
    PngRead read;
    read.input = &input;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, &onError, &onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "libpng could not start";
        return false;
    }
    png_set_read_fn(png, &read, &onRead);
    const bool decoded = decode(png, info, image);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        image = QImage();
        why = read.why.empty() ? "the PNG data is damaged" : read.why;
    }
    return decoded;
}

}  // namespace skv
