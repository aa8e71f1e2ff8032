/*
 * Turns six settings fields into quoted, comma-separated text and back. Writing quotes each value
 * after dropping its control characters. Reading walks the text once with a FieldReader, whose
 * position moves past one field and its separator per successful call, so fields come out in file
 * order; the first unreadable one makes the whole parse fail.
 */
#include "url_file_format.h"

#include <array>

#include "skv/core/settings_text.h"

namespace skv {

namespace {

// Doubling keeps an inner quote from ending the field: a"b is written as "a""b".
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : withoutControlCharacters(value)) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Bytes that never appear in a text settings file.
bool isJunk(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && !isLineEnd(c)) || u == 0x7F;
}

class FieldReader {
  public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    std::optional<std::string> next() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
        // At the end of the text there is no field, not even an empty one: a,b,c,d,e, gives five
        // fields and fails, while a line end after that last comma makes the sixth one empty.
        if (pos_ >= text_.size())
            return std::nullopt;
        std::string value;
        if (text_[pos_] == '"') {
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size() || isLineEnd(text_[pos_]))
                    return std::nullopt;
                const char c = text_[pos_++];
                if (isJunk(c))
                    return std::nullopt;
                if (c == '\t') {
                    continue;  // never written, so never read into a value
                } else if (c != '"') {
                    value += c;
                } else if (pos_ < text_.size() && text_[pos_] == '"') {
                    // The second quote of a pair is consumed here, or the next round would take it
                    // for the closing one.
                    value += '"';
                    ++pos_;
                } else {
                    break;
                }
            }
            while (pos_ < text_.size() && text_[pos_] != ',' && !isLineEnd(text_[pos_])) {
                if (isJunk(text_[pos_++]))
                    return std::nullopt;
            }
        } else {
            while (pos_ < text_.size() && text_[pos_] != ',' && !isLineEnd(text_[pos_])) {
                const char c = text_[pos_++];
                if (isJunk(c))
                    return std::nullopt;
                if (c != '\t')
                    value += c;
            }
        }
        skipSeparator();
        return value;
    }

  private:
    void skipSeparator() {
        if (pos_ >= text_.size())
            return;
        if (text_[pos_] == ',') {
            ++pos_;
        } else if (text_[pos_] == '\r') {
            // CR LF counts as one separator; taking only the CR would turn the LF into an empty
            // field of its own.
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
        } else if (text_[pos_] == '\n') {
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string formatUrlFile(const UrlSettingsRecord& s) {
    return quoted(s.durl) + "," + quoted(s.duid) + "," + quoted(s.dpw) + "\r\n" + quoted(s.nurl) +
           "," + quoted(s.nuid) + "," + quoted(s.npw) + "\r\n";
}

std::optional<UrlSettingsRecord> parseUrlFile(std::string_view text) {
    if (text.size() > kMaxUrlFileBytes)
        return std::nullopt;
    FieldReader reader(text);
    std::array<std::string, 6> fields;
    // Commas and line ends separate alike, so the split into two lines is not checked, and text
    // after the sixth field is ignored.
    for (auto& field : fields) {
        auto value = reader.next();
        if (!value)
            return std::nullopt;
        field = std::move(*value);
    }
    return UrlSettingsRecord{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

}  // namespace skv
