#include "jet_lookup.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "names.h"

namespace dbengine::jet {

namespace {

constexpr char kSeparator = '\x1f';
// Bounds the memory the cache may hold; a program uses a handful.
constexpr std::size_t kMaxLookups = 32;

std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<const Lookup>> cache;

// A key part as the lookup compares it; false for Null, which no seek finds.
bool keyPart(const Value& v, std::string& out) {
    if (isNull(v))
        return false;
    out = normalizedKey(toText(v));
    return true;
}

std::shared_ptr<const Lookup> build(JetTable& table, const IndexDesc& index, std::size_t keyCount) {
    std::vector<LookupEntry> entries;
    entries.reserve(table.rowCountHint());
    std::string part;
    table.scan(index.keyColumns, [&](const RowRef& ref, const std::vector<Value>& values) {
        LookupEntry entry{{}, {}, ref};
        for (std::size_t k = 0; k < values.size(); ++k) {
            const bool present = keyPart(values[k], part);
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

std::string lookupKey(const std::vector<std::string>& keys) {
    std::string key;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k > 0)
            key.push_back(kSeparator);
        key += normalizedKey(keys[k]);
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
