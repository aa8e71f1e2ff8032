#pragma once
// A status line that names a long address must not make a window wider than
// the screen: the text wraps at blanks, a word wider than the room is
// shortened in the middle, and a text longer than a few lines is cut at the
// end. The whole text stays available for a tooltip.

#include <QString>

class QFontMetrics;

namespace skv {

// The text to show in a word-wrapped label `width` pixels wide holding at
// most `lines` lines; the text itself when it fits.
QString fitStatusText(const QString& text, const QFontMetrics& metrics, int width, int lines);

}  // namespace skv
