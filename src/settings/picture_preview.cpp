/*
 * Runs skv's fetch routine against a context built afresh for each call and turns the result into
 * texts and an image for the window. A recording HTTP component sits between the routine and curl
 * and keeps two header values and the failure for use afterwards. The preview builds on the plain
 * fetch: it recognises the format from the file, checks the dimensions before decoding, scales,
 * and judges the age by the server's date. A step that fails ends the preview with a line saying
 * why.
 */
#include "picture_preview.h"

#include <strings.h>

#include <QImageReader>
#include <cstdio>

#include "runtime/runtime_error.h"
#include "skv/app/catalogue/picture_age.h"
#include "skv/app/update/update_rules.h"
#include "skv/core/message_log.h"
#include "skv/core/outside_text.h"
#include "skv/platform/common/picture/picture_format.h"
#include "skv/platform/linux/http/curl_http_component.h"
#include "skv/retrieval/httpget.h"

namespace skv {

namespace {

// Passes every call to the real component and copies the header lines of
// the answer on their way to the fetch routine.
class HeaderRecordingHttp : public HttpComponent, private HttpEvents {
  public:
    // The real component is held by reference and must outlive this object.
    explicit HeaderRecordingHttp(HttpComponent& inner) : inner_(inner) {}

    std::string lastModified;
    std::string contentType;
    // Unlike the header values, the failure is not cleared by a new address: it stays the last one
    // raised during the whole fetch.
    std::int32_t failure = 0;
    std::string failureDescription;

    void setEvents(HttpEvents* events) override {
        receiver_ = events;
        // The real component reports to this object, which forwards to the receiver. Null is
        // passed on as null, because the handlers below use receiver_ without a check.
        inner_.setEvents(events ? this : nullptr);
    }
    void setConfigured(bool on) override { inner_.setConfigured(on); }
    void setUrl(const std::string& url) override {
        // A new address starts a new answer. Without this, an answer that sends no Last-Modified
        // would be shown with the date of the one before.
        lastModified.clear();
        contentType.clear();
        inner_.setUrl(url);
    }
    void setProxyConnectionType(std::int32_t type) override { inner_.setProxyConnectionType(type); }
    void setAutomaticProxy(bool on) override { inner_.setAutomaticProxy(on); }
    void setProxyHost(const std::string& host) override { inner_.setProxyHost(host); }
    void setAutomaticProxyCredentials(const std::string& user,
                                      const std::string& password) override {
        inner_.setAutomaticProxyCredentials(user, password);
    }
    void setProxyPort(std::int32_t port) override { inner_.setProxyPort(port); }
    void setUser(const std::string& user) override { inner_.setUser(user); }
    void setPassword(const std::string& password) override { inner_.setPassword(password); }
    std::string authorization() override { return inner_.authorization(); }
    std::string host() override { return inner_.host(); }
    void setOtherHeaders(const std::string& lines) override { inner_.setOtherHeaders(lines); }
    void setLocalFile(const std::string& path) override { inner_.setLocalFile(path); }
    void setTransferSetting(std::int32_t value) override { inner_.setTransferSetting(value); }
    void setAction(HttpAction action) override {
        try {
            inner_.setAction(action);
        } catch (const rt::RuntimeError& e) {
            // An error while resetting is not recorded, so that it cannot replace the failure that
            // explains the fetch.
            if (action != HttpAction::Reset) {
                failure = e.number();
                failureDescription = blankControlCharacters(e.description().substr(0, 200));
            }
            // Recording changes nothing for the fetch routine, which still gets the same error.
            throw;
        }
    }

  private:
    void onTransferError(std::int16_t code, const std::string& description) override {
        receiver_->onTransferError(code, description);
    }
    void onHeader(const std::string& field, const std::string& value) override {
        // Header names are compared without regard to case. The length test is needed because
        // strncasecmp looks at the first 13 characters only and would accept a longer name that
        // starts the same. If a header comes twice, the later value stays.
        if (field.size() == 13 && ::strncasecmp(field.c_str(), "Last-Modified", 13) == 0)
            lastModified = value.substr(0, 100);
        if (field.size() == 12 && ::strncasecmp(field.c_str(), "Content-Type", 12) == 0)
            contentType = value.substr(0, 100);
        receiver_->onHeader(field, value);
    }
    void onStartTransfer() override { receiver_->onStartTransfer(); }
    void onTransferProgress(std::int32_t bytes) override { receiver_->onTransferProgress(bytes); }

    HttpComponent& inner_;
    HttpEvents* receiver_ = nullptr;
};

}  // namespace

// The pump, dialogs and clock are kept by reference and must outlive the fetcher. The folder is
// given without a final slash, since one is added wherever a path is built.
PictureFetcher::PictureFetcher(EventPump& pump, Dialogs& dialogs, const Clock& clock,
                               std::string workFolder)
    : pump_(pump), dialogs_(dialogs), clock_(clock), workFolder_(std::move(workFolder)) {}

FetchOutcome PictureFetcher::fetch(const std::string& address, const UserPrefsRecord& prefs,
                                   const std::string& user, const std::string& password) {
    // A fresh context for each call means no status, message or credentials carry over from an
    // earlier fetch.
    SkvContext ctx;
    ctx.appPath = workFolder_;
    ctx.tempPath = workFolder_ + "/";
    ctx.userprefs = prefs;
    ctx.UrlSettings.duid = user;
    ctx.UrlSettings.dpw = password;
    ctx.ProxySettings = proxySettingsFrom(prefs, readProxyPort(prefs.kelproxyport).port);
    ctx.expectedSize = kUnknownDownloadSize;
    MessageLog log(ctx, clock_, {});
    CurlHttpComponent curl(pump_);
    HeaderRecordingHttp http(curl);
    FetchOutcome out;
    out.file = workFolder_ + "/fetched.picture";
    {
        // The block ends the routine's object before the recorded values are read, while the log
        // and HTTP components it was given still exist. The two empty functions give its callbacks
        // nothing to do.
        HttpGet get(ctx, {http, dialogs_, pump_, clock_, log, [] {}, [](const std::string&) {}});
        get.httpget(address, out.file);
    }
    out.ok = ctx.retrieveStatus == RetrieveStatus::Ok;
    out.statusText =
        out.ok ? "Skyvane status - OK" : "Skyvane status - Rretrieve error- " + ctx.retrieveMessage;
    out.lastModified = http.lastModified;
    // An error may have been recorded on the way to a fetch that succeeded in the end, so success
    // drops it.
    out.failure = out.ok ? 0 : http.failure;
    out.failureDescription = out.ok ? "" : http.failureDescription;
    out.contentType = http.contentType;
    return out;
}

PreviewOutcome PictureFetcher::preview(const std::string& address, const UserPrefsRecord& prefs,
                                       const std::string& user, const std::string& password,
                                       int maxWidth, int maxHeight, std::int64_t nowUtc) {
    const FetchOutcome got = fetch(address, prefs, user, password);
    PreviewOutcome out;
    // Deletes the fetched file on every return below, also after a failed fetch. The image reader
    // is declared later and so destroyed earlier, which means the file is no longer in use when it
    // is removed.
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeAfterwards{got.file};
    if (!got.ok) {
        // Cuts the leading "Skyvane status - " by skipping past the first "- " and keeps the rest
        // of the status.
        out.line = "No preview: " + got.statusText.substr(got.statusText.find("- ") + 2);
        return out;
    }
    // The file's content decides the format; the server's Content-Type only chooses between the
    // two messages.
    const PictureFormat format = sniffPictureFile(got.file);
    if (format == PictureFormat::Unknown) {
        const bool page = got.contentType.find("html") != std::string::npos;
        out.line = page ? "No preview: the server answered with a web page, not a picture."
                        : "No preview: the server's answer is not a GIF, JPEG, PNG or BMP picture.";
        return out;
    }
    QImageReader reader(QString::fromStdString(got.file), qtFormatName(format));
    const QSize size = reader.size();  // from the header: nothing is decoded yet
    if (!size.isValid()) {
        out.line = "No preview: the picture's size cannot be read.";
        return out;
    }
    // The cast makes the product 64-bit: 50000 x 50000 is 2,500,000,000, too much for a 32-bit
    // int. The test must stay before read(), or a small file that declares huge dimensions could
    // take a huge amount of memory.
    if (static_cast<std::int64_t>(size.width()) * size.height() > kMaxPreviewPixels) {
        out.line = "No preview: the picture is " + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()) +
                   " pixels, more than the 100 megapixels a preview decodes.";
        return out;
    }
    // Fits the picture into the area and keeps its shape: 2500 x 1500 in an area of 500 x 400
    // becomes 500 x 300. A smaller picture is enlarged.
    reader.setScaledSize(size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio));
    out.picture = reader.read();
    if (out.picture.isNull()) {
        out.line = "No preview: the picture cannot be decoded (" +
                   reader.errorString().toStdString() + ").";
        return out;
    }
    out.shown = true;
    out.lastModified = got.lastModified;
    // The line gives the picture's own dimensions, not the scaled ones.
    out.line = std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels";
    if (const auto taken = parseHttpDate(got.lastModified)) {
        // In seconds; a server date later than nowUtc makes it negative. Without a readable date
        // there is no age, and stale stays false.
        const std::int64_t age = nowUtc - *taken;
        out.line += ", " + takenAgo(age);
        out.stale = isStale(age);
        if (out.stale)
            out.line += " - stale: this source has not changed for more than 3 hours";
    } else {
        out.line += ", age unknown (the server gives no Last-Modified date)";
    }
    return out;
}

}  // namespace skv
