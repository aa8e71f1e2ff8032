#include "skv/platform/picture/qt_picture_converter.h"

#include <unistd.h>

#include <QImageReader>
#include <QImageWriter>
#include <QString>
#include <cstdio>
#include <mutex>
#include <vector>

#include "skv/platform/off_thread.h"
#include "skv/platform/picture/descriptor_output.h"
#include "skv/platform/picture/picture_format.h"
#include "skv/platform/picture/picture_header.h"
#include "skv/platform/working_files.h"

namespace skv {

namespace {

QString qPath(const std::string& path) {
    return QString::fromStdString(path);
}

// Qt's decoders allocate at most this many MiB for one image: four bytes for
// each allowed pixel, rounded up.
int allocationLimitMiB(std::uint64_t maxPixels) {
    const std::uint64_t mib = (maxPixels * 4 + (1U << 20) - 1) >> 20;
    return static_cast<int>(std::min<std::uint64_t>(mib + 1, 1U << 30));
}

// libjpeg reports damaged or missing scan data as warnings and fills the
// rest of the picture with grey; the decode is refused when it does. The
// warnings reach Qt's message handler on the decoding thread.
thread_local std::vector<std::string>* decodeWarnings = nullptr;
QtMessageHandler previousHandler = nullptr;

void collectDecodeWarnings(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (decodeWarnings != nullptr && context.category != nullptr &&
        std::string_view(context.category).starts_with("qt.gui.imageio")) {
        decodeWarnings->push_back(message.toStdString());
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void installWarningCollector() {
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(collectDecodeWarnings); });
}

bool damagesPicture(const std::string& warning) {
    return warning.starts_with("Corrupt JPEG data") || warning.starts_with("Premature end");
}

std::string describeSize(const PictureHeader& h) {
    return std::to_string(h.width) + " x " + std::to_string(h.height);
}

}  // namespace

QtPictureConverter::QtPictureConverter(std::uint64_t maxPixels, EventPump* pump)
    : maxPixels_(maxPixels), pump_(pump) {
    QImageReader::setAllocationLimit(allocationLimitMiB(maxPixels_));
    installWarningCollector();
}

StepOutcome QtPictureConverter::convertPng(const std::string& pngPath, const std::string& gifPath) {
    if (sniffPictureFile(pngPath) == PictureFormat::Unknown) {
        return StepOutcome::failure(pngPath + " is not a GIF, JPEG, PNG or BMP picture");
    }
    std::string why;
    if (!copyWorkingFile(pngPath, gifPath, why))
        return StepOutcome::failure(why);
    return StepOutcome::success();
}

StepOutcome QtPictureConverter::load(const std::string& path) {
    picture_ = QImage();
    const PictureHeader header = readPictureHeader(path);
    if (header.format == PictureFormat::Unknown || header.width == 0 || header.height == 0)
        return StepOutcome::failure(header.problem);
    if (header.pixels() > maxPixels_) {
        return StepOutcome::failure(path + " declares " + describeSize(header) +
                                    " pixels, more than the limit of " +
                                    std::to_string(maxPixels_ / 1000000) + " megapixels");
    }
    // A decoder that holds more than the picture may use what the largest
    // allowed picture (four bytes a pixel) would take with half again for
    // writing it out.
    if (header.decoderBytesPerPixel > 0 &&
        static_cast<double>(header.pixels()) * (4 + header.decoderBytesPerPixel) >
            static_cast<double>(maxPixels_) * 6) {
        return StepOutcome::failure(
            path + " declares " + describeSize(header) +
            " pixels in progressive JPEG, which needs more memory to decode "
            "than the limit of " +
            std::to_string(maxPixels_ / 1000000) + " megapixels allows");
    }
    if (!header.problem.empty())
        return StepOutcome::failure(path + ": " + header.problem);

    QImage image;
    const StepOutcome decoded = runOffThread(pump_, [&] {
        QImageReader reader(qPath(path), qtFormatName(header.format));
        std::vector<std::string> warnings;
        decodeWarnings = &warnings;
        const bool read = reader.read(&image);
        decodeWarnings = nullptr;
        if (!read || image.isNull()) {
            image = QImage();
            return StepOutcome::failure("cannot decode " + path + ": " +
                                        reader.errorString().toStdString());
        }
        for (const std::string& warning : warnings) {
            if (damagesPicture(warning)) {
                image = QImage();
                return StepOutcome::failure("the picture data of " + path +
                                            " is damaged: " + warning);
            }
        }
        return StepOutcome::success();
    });
    if (decoded.ok)
        picture_ = std::move(image);
    return decoded;
}

StepOutcome QtPictureConverter::writeBitmap(const std::string& bmpPath) {
    if (picture_.isNull())
        return StepOutcome::failure("no picture is loaded");
    return runOffThread(pump_, [this, &bmpPath] {
        std::string sibling, why;
        const int fd = createSiblingFile(bmpPath, sibling, why);
        if (fd < 0)
            return StepOutcome::failure(why);
        DescriptorOutput file(fd);
        // The writer converts row by row; only 8-bit grey pictures are
        // copied once into a palette picture first.
        QImageWriter writer(&file, "bmp");
        const bool written = writer.write(picture_) && file.sync();
        if (!written) {
            const std::string reason =
                !file.failure().empty() ? file.failure() : writer.errorString().toStdString();
            ::unlink(sibling.c_str());
            return StepOutcome::failure("cannot write " + bmpPath + ": " + reason);
        }
        if (!replaceWithSibling(sibling, bmpPath, why))
            return StepOutcome::failure(why);
        return StepOutcome::success();
    });
}

void QtPictureConverter::release() {
    picture_ = QImage();
}

}  // namespace skv
