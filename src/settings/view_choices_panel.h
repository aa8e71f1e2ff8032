#pragma once
// The view choices of skyvane-settings: the whole picture or the view around
// the home, its span, the caption and the care on metered connections, kept
// in view.conf. Its preview draws the previewed catalogue picture as skv
// would for this screen (crop, marker, caption), or says why skv shows the
// whole picture.

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>

#include "skv/app/catalogue/picture_catalogue.h"
#include "skv/platform/qt/picture/qt_caption_artist.h"
#include "skv/view/home_view_plan.h"
#include "skv/view/view_choices.h"

class QComboBox;
class QLabel;

namespace skv {

class ViewChoicesPanel : public QWidget {
  public:
    // choicesPath: view.conf (read now; empty: the defaults, never saved).
    explicit ViewChoicesPanel(std::string choicesPath, QWidget* parent = nullptr);

    // The picture last previewed, with its catalogue entry (null for an
    // address typed by hand) and the home.
    void showPicture(const QImage& picture, const CatalogueEntry* entry, view::GeoPoint home,
                     const std::string& lastModified);

    view::ViewChoices choices() const;
    // Every value, to tell whether something is unsaved.
    QStringList values() const;
    // Writes view.conf when a choice was changed; false with the reason.
    bool save(std::string& why);

  private:
    void redraw();

    std::string path_;
    view::ViewChoices loaded_;
    QComboBox* view_;
    QComboBox* span_;
    QComboBox* caption_;
    QComboBox* metered_;
    QLabel* preview_;
    QLabel* note_;
    QImage picture_;
    std::optional<view::ViewedPicture> viewed_;
    view::GeoPoint home_;
    std::string lastModified_;
    QtCaptionArtist artist_;
};

// The picture as skv draws the view around the home for `monitor`, scaled
// to fit maxWidth x maxHeight; a null image with `note` set when skv would
// show the whole picture.
QImage drawHomeViewPreview(const QImage& picture, const view::ViewedPicture& viewed,
                           const view::HomeViewChoice& choice, view::GeoPoint home,
                           const view::MonitorShape& monitor, const std::string& captionWords,
                           view::CaptionArtist& artist, int maxWidth, int maxHeight,
                           std::string& note);

}  // namespace skv
