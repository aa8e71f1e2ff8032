#include "skv/platform/picture/qt_picture_converter.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <filesystem>
#include <system_error>

#include "skv/platform/picture/picture_format.h"

namespace skv {

namespace {

// Satellite pictures can be large (a full disk at 5424 x 5424 is about
// 115 MiB decoded), beyond Qt's default limit of 128 MiB for bigger ones.
constexpr int kAllocationLimitMiB = 2048;

QString qPath(const std::string& path) {
    return QString::fromStdString(path);
}

}  // namespace

QtPictureConverter::QtPictureConverter() {
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
}

StepOutcome QtPictureConverter::convertPng(const std::string& pngPath, const std::string& gifPath) {
    if (sniffPictureFile(pngPath) == PictureFormat::Unknown) {
        return StepOutcome::failure(pngPath + " is not a GIF, JPEG, PNG or BMP picture");
    }
    std::error_code ec;
    std::filesystem::copy_file(pngPath, gifPath, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec)
        return StepOutcome::failure("cannot copy to " + gifPath + ": " + ec.message());
    return StepOutcome::success();
}

StepOutcome QtPictureConverter::load(const std::string& path) {
    picture_ = QImage();
    const PictureFormat format = sniffPictureFile(path);
    if (format == PictureFormat::Unknown) {
        return StepOutcome::failure(path + " is not a GIF, JPEG, PNG or BMP picture");
    }
    QImageReader reader(qPath(path), qtFormatName(format));
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return StepOutcome::failure("cannot decode " + path + ": " +
                                    reader.errorString().toStdString());
    }
    picture_ = std::move(image);
    return StepOutcome::success();
}

StepOutcome QtPictureConverter::writeBitmap(const std::string& bmpPath) {
    if (picture_.isNull())
        return StepOutcome::failure("no picture is loaded");
    QSaveFile file(qPath(bmpPath));
    if (!file.open(QIODevice::WriteOnly)) {
        return StepOutcome::failure(file.errorString().toStdString());
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(picture_)) {
        if (file.error() != QFileDevice::NoError) {
            // The writer only says "Unknown error" when the file refused the
            // bytes. After a write error commit() leaves the old bitmap in
            // place and names the cause (disk full, file too large).
            file.commit();
            return StepOutcome::failure(file.errorString().toStdString());
        }
        file.cancelWriting();
        return StepOutcome::failure(writer.errorString().toStdString());
    }
    if (!file.commit())
        return StepOutcome::failure(file.errorString().toStdString());
    return StepOutcome::success();
}

void QtPictureConverter::release() {
    picture_ = QImage();
}

}  // namespace skv
