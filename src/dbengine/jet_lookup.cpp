#include "jet_lookup.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "errors.h"
#include "jet_format.h"
#include "names.h"
#include "runtime/numeric.h"
#include "runtime/runtime_error.h"

namespace dbengine::jet {

namespace {

constexpr char kSeparator = '\x1f';
// Bounds the memory the cache may hold; a program uses a handful.
constexpr std::size_t kMaxLookups = 32;

std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<const Lookup>> cache;

enum class KeyKind { Text, Whole, Fraction, Single };

KeyKind keyKind(int columnType) {
    switch (columnType) {
        case kColBool:
        case kColByte:
        case kColInt:
        case kColLong:
        case kColComplex:
            return KeyKind::Whole;
        case kColFloat:
            return KeyKind::Single;
        case kColMoney:
        case kColDouble:
        case kColNumeric:
            return KeyKind::Fraction;
        default:
            // Text, and the kinds no application index uses (dates, GUIDs).
            return KeyKind::Text;
    }
}

// A number value in one form for both sides of the comparison: whole numbers
// as integers, fractions as doubles (singles rounded to a single). Raises the
// runtime's 13 when a text is not a number.
Value numberKey(KeyKind kind, const Value& v) {
    double d = 0;
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        if (kind == KeyKind::Whole)
            return *i;
        d = static_cast<double>(*i);
    } else if (const auto* f = std::get_if<double>(&v)) {
        d = *f;
    } else {
        d = rt::textToDouble(std::get<std::string>(v));
    }
    switch (kind) {
        case KeyKind::Whole: {
            // Beyond the 64-bit range it stays a double, whose text no
            // whole number in a row has.
            const double whole = rt::roundHalfEven(d);
            if (!(std::fabs(whole) < 9.2e18))
                return whole;
            return static_cast<std::int64_t>(whole);
        }
        case KeyKind::Single:
            return static_cast<double>(static_cast<float>(d));
        default:
            return d;
    }
}

std::string keyText(KeyKind kind, const Value& v) {
    if (kind == KeyKind::Text)
        return normalizedKey(toText(v));
    return toText(numberKey(kind, v));
}

// A key part of a row as the lookup compares it; false for Null, which no
// seek finds.
bool keyPart(KeyKind kind, const Value& v, std::string& out) {
    if (isNull(v))
        return false;
    try {
        out = keyText(kind, v);
    } catch (const rt::RuntimeError&) {
        // A stored number text that does not read as a number is compared
        // as text.
        out = normalizedKey(toText(v));
    }
    return true;
}

std::vector<KeyKind> keyKinds(const JetTable& table, const IndexDesc& index) {
    std::vector<KeyKind> kinds;
    for (const std::size_t column : index.keyColumns)
        kinds.push_back(keyKind(table.columns()[column].type));
    return kinds;
}

std::shared_ptr<const Lookup> build(JetTable& table, const IndexDesc& index, std::size_t keyCount) {
    std::vector<LookupEntry> entries;
    entries.reserve(table.rowCountHint());
    const std::vector<KeyKind> kinds = keyKinds(table, index);
    std::string part;
    table.scan(index.keyColumns, [&](const RowRef& ref, const std::vector<Value>& values) {
        LookupEntry entry{{}, {}, ref};
        for (std::size_t k = 0; k < values.size(); ++k) {
            const bool present = keyPart(kinds[k], values[k], part);
            if (k < keyCount) {
                if (!present)
                    return;
                if (k > 0)
                    entry.key.push_back(kSeparator);
                entry.key += part;
            } else {
                entry.rest.push_back(present ? '1' : '0');
                entry.rest += part;
                entry.rest.push_back(kSeparator);
            }
        }
        entries.push_back(std::move(entry));
    });
    return std::make_shared<const Lookup>(std::move(entries));
}

}  // namespace

Lookup::Lookup(std::vector<LookupEntry> entries) : entries_(std::move(entries)) {
    const auto before = [](const LookupEntry& a, const LookupEntry& b) {
        const int byKey = a.key.compare(b.key);
        return byKey != 0 ? byKey < 0 : a.rest < b.rest;
    };
    // Tables are often stored in key order already.
    if (std::is_sorted(entries_.begin(), entries_.end(), before))
        return;
    std::stable_sort(entries_.begin(), entries_.end(), before);
}

const RowRef* Lookup::find(const std::string& key) const {
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), key,
                         [](const LookupEntry& e, const std::string& k) { return e.key < k; });
    return (it != entries_.end() && it->key == key) ? &it->ref : nullptr;
}

std::string lookupKey(const JetTable& table, const IndexDesc& index,
                      const std::vector<std::string>& keys) {
    const std::vector<KeyKind> kinds = keyKinds(table, index);
    std::string key;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k > 0)
            key.push_back(kSeparator);
        try {
            key += keyText(kinds[k], Value{keys[k]});
        } catch (const rt::RuntimeError&) {
            const std::string& column = table.columns()[index.keyColumns[k]].name;
            fail(kErrDataTypeMismatch, "Data type mismatch in criteria expression: the key \"" +
                                           keys[k] + "\" is not a number, and the column " +
                                           quoted(column) + " of the index " + quoted(index.name) +
                                           " of " + quoted(table.name()) + " holds numbers.");
        }
    }
    return key;
}

std::shared_ptr<const Lookup> lookupFor(const std::string& fileVersion, JetTable& table,
                                        const IndexDesc& index, std::size_t keyCount) {
    const std::string id = fileVersion + '\0' + normalizedKey(table.name()) + '\0' +
                           normalizedKey(index.name) + '\0' + std::to_string(keyCount);
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache.find(id);
        if (it != cache.end())
            return it->second;
    }
    auto lookup = build(table, index, keyCount);
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (cache.size() >= kMaxLookups)
        cache.clear();
    cache[id] = lookup;
    return lookup;
}

void forgetLookups() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache.clear();
}

}  // namespace dbengine::jet
