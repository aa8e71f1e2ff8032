#include "skv/platform/qt/status_fit.h"

#include <QFontMetrics>
#include <QStringList>

namespace skv {

QString fitStatusText(const QString& text, const QFontMetrics& metrics, int width, int lines) {
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideMiddle, width);
    }
    const QString fitted = words.join(QLatin1Char(' '));
    // Wrapping leaves part of each line empty: allow for it by half a line each.
    const int room = width * lines - lines * width / 2;
    if (metrics.horizontalAdvance(fitted) <= room)
        return fitted;
    return metrics.elidedText(fitted, Qt::ElideRight, room);
}

}  // namespace skv
