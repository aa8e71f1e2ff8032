#include "jet_text.h"

#include "jet_code_pages.h"

namespace dbengine::jet {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Joins UTF-16 code units into code points as they come.
class Utf16Writer {
  public:
    explicit Utf16Writer(std::string& out) : out_(out) {}
    void unit(char16_t u) {
        if (u >= 0xDC00 && u <= 0xDFFF && high_ != 0) {
            appendUtf8(out_, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) +
                                 (static_cast<char32_t>(u) - 0xDC00));
            high_ = 0;
            return;
        }
        flush();
        if (u >= 0xD800 && u <= 0xDBFF)
            high_ = u;
        else
            appendUtf8(out_, (u >= 0xDC00 && u <= 0xDFFF) ? kReplacement : char32_t{u});
    }
    void flush() {
        if (high_ != 0)
            appendUtf8(out_, kReplacement);
        high_ = 0;
    }

  private:
    std::string& out_;
    char16_t high_ = 0;
};

// Plain UCS-2 text of ASCII characters only, the common case, or nothing.
bool asciiUcs2(const unsigned char* bytes, std::size_t n, std::string& out) {
    if (n % 2 != 0)
        return false;
    for (std::size_t i = 0; i < n; i += 2) {
        if (bytes[i + 1] != 0 || bytes[i] >= 0x80)
            return false;
    }
    out.resize(n / 2);
    for (std::size_t i = 0; i < n; i += 2) out[i / 2] = static_cast<char>(bytes[i]);
    return true;
}

}  // namespace

std::string jet4Text(const unsigned char* bytes, std::size_t n) {
    std::string out;
    if (asciiUcs2(bytes, n, out))
        return out;
    out.reserve(n);
    Utf16Writer writer(out);
    const bool compressed = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (!compressed) {
        for (std::size_t i = 0; i + 1 < n; i += 2)
            writer.unit(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        writer.flush();
        if (n % 2 != 0)
            appendUtf8(out, kReplacement);
        return out;
    }
    bool oneByte = true;
    std::size_t i = 2;
    while (i < n) {
        if (bytes[i] == 0) {
            oneByte = !oneByte;
            ++i;
        } else if (oneByte) {
            writer.unit(bytes[i]);
            ++i;
        } else if (i + 1 < n) {
            writer.unit(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
            i += 2;
        } else {
            writer.flush();
            appendUtf8(out, kReplacement);
            ++i;
        }
    }
    writer.flush();
    return out;
}

std::optional<std::string> codePageText(const unsigned char* bytes, std::size_t n,
                                        unsigned codePage) {
    std::string out;
    out.reserve(n);
    const char16_t* upper = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] < 0x80) {
            out.push_back(static_cast<char>(bytes[i]));
            continue;
        }
        if (upper == nullptr && (upper = codePageUpperHalf(codePage)) == nullptr)
            return std::nullopt;
        appendUtf8(out, upper[bytes[i] - 0x80]);
    }
    return out;
}

}  // namespace dbengine::jet
