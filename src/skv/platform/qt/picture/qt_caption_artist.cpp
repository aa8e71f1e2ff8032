#include "skv/platform/qt/picture/qt_caption_artist.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <cstring>

namespace skv {

view::Overlay QtCaptionArtist::draw(const std::string& text, double scale) {
    if (text.empty())
        return {};
    const double s = scale > 0 ? scale : 1;
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(static_cast<int>(std::lround(15 * s)));
    font.setWeight(QFont::DemiBold);
    const QString words = QString::fromStdString(text);
    const QFontMetricsF metrics(font);
    const double padX = 10 * s;
    const double padY = 6 * s;
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(words) + 2 * padX));
    const int height = static_cast<int>(std::ceil(metrics.height() + 2 * padY));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 160));
        painter.drawRoundedRect(QRectF(0, 0, width, height), 6 * s, 6 * s);
        QPainterPath path;
        path.addText(QPointF(padX, padY + metrics.ascent()), font, words);
        painter.strokePath(path, QPen(QColor(0, 0, 0, 220), 2 * s));
        painter.fillPath(path, Qt::white);
    }
    view::Overlay overlay{width, height, {}};
    overlay.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&overlay.pixels[static_cast<std::size_t>(y) * width], image.constScanLine(y),
                    static_cast<std::size_t>(width) * 4);
    }
    return overlay;
}

}  // namespace skv
