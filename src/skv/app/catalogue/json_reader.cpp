#include "json_reader.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace skv::json {

const Array* Value::asArray() const {
    const auto* p = std::get_if<std::shared_ptr<Array>>(&v);
    return p ? p->get() : nullptr;
}

const Object* Value::asObject() const {
    const auto* p = std::get_if<std::shared_ptr<Object>>(&v);
    return p ? p->get() : nullptr;
}

const Value* Value::member(const std::string& key) const {
    const Object* o = asObject();
    if (!o)
        return nullptr;
    auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

namespace {

struct Failure {
    std::string why;
};

class Reader {
  public:
    Reader(const std::string& text, Limits limits) : s_(text), limits_(limits) {}

    Value document() {
        skipSpace();
        Value v = value(0);
        skipSpace();
        if (pos_ != s_.size())
            fail("text after the end of the value");
        return v;
    }

    std::size_t pos() const { return pos_; }

  private:
    [[noreturn]] void fail(const std::string& why) { throw Failure{why}; }

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    bool take(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void expectWord(const char* word) {
        for (const char* w = word; *w; ++w) {
            if (!take(*w))
                fail(std::string("expected ") + word);
        }
    }

    Value value(std::size_t depth) {
        if (depth > limits_.maxDepth)
            fail("values nested too deeply");
        if (++count_ > limits_.maxValues)
            fail("too many values");
        if (pos_ >= s_.size())
            fail("the text ends where a value should be");
        const char c = s_[pos_];
        if (c == '{')
            return object(depth);
        if (c == '[')
            return array(depth);
        if (c == '"')
            return Value{string()};
        if (c == 't') {
            expectWord("true");
            return Value{true};
        }
        if (c == 'f') {
            expectWord("false");
            return Value{false};
        }
        if (c == 'n') {
            expectWord("null");
            return Value{};
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return Value{number()};
        fail(std::string("unexpected character '") + (c >= 0x20 && c < 0x7f ? c : '?') + "'");
    }

    Value object(std::size_t depth) {
        ++pos_;
        auto members = std::make_shared<Object>();
        skipSpace();
        if (take('}'))
            return Value{members};
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"')
                fail("expected a member name in quotes");
            std::string key = string();
            skipSpace();
            if (!take(':'))
                fail("expected ':' after a member name");
            skipSpace();
            (*members)[key] = value(depth + 1);
            skipSpace();
            if (take('}'))
                return Value{members};
            if (!take(','))
                fail("expected ',' or '}' in an object");
        }
    }

    Value array(std::size_t depth) {
        ++pos_;
        auto items = std::make_shared<Array>();
        skipSpace();
        if (take(']'))
            return Value{items};
        for (;;) {
            skipSpace();
            items->push_back(value(depth + 1));
            skipSpace();
            if (take(']'))
                return Value{items};
            if (!take(','))
                fail("expected ',' or ']' in an array");
        }
    }

    unsigned hex4() {
        if (s_.size() - pos_ < 4)
            fail("a \\u escape needs four hex digits");
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail("a \\u escape needs four hex digits");
        }
        return code;
    }

    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string string() {
        ++pos_;  // the opening quote
        std::string out;
        for (;;) {
            if (pos_ >= s_.size())
                fail("a text in quotes is not closed");
            const auto c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"')
                return out;
            if (c < 0x20)
                fail("a control character inside a text in quotes");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size())
                fail("a text in quotes is not closed");
            const char e = s_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned code = hex4();
                    if (code >= 0xD800 && code < 0xDC00) {
                        if (!take('\\') || !take('u'))
                            fail("a lone surrogate in a \\u escape");
                        const unsigned low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            fail("a lone surrogate in a \\u escape");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        fail("a lone surrogate in a \\u escape");
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    fail("an unknown escape in a text in quotes");
            }
        }
    }

    double number() {
        const std::size_t start = pos_;
        take('-');
        if (take('0')) {
        } else if (pos_ < s_.size() && s_[pos_] >= '1' && s_[pos_] <= '9') {
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        } else {
            fail("a number needs digits");
        }
        if (take('.')) {
            if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9')
                fail("a number needs digits after its point");
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (!take('+'))
                take('-');
            if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9')
                fail("a number needs digits in its exponent");
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        }
        // from_chars reads the same whatever the process's locale is.
        double d = 0;
        const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, d);
        if (ec != std::errc() || end != s_.data() + pos_ || !std::isfinite(d))
            fail("a number out of range");
        return d;
    }

    const std::string& s_;
    Limits limits_;
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
};

}  // namespace

rt::Result<Value> parse(const std::string& text, Limits limits) {
    Reader reader(text, limits);
    try {
        return reader.document();
    } catch (const Failure& f) {
        return rt::Failure{f.why + " at byte " + std::to_string(reader.pos())};
    }
}

}  // namespace skv::json
