#include "jet_lookup.h"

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
    struct Entry {
        std::string rest;  // the remaining key columns: ties go to the first in index order
        RowRef ref;
    };
    std::unordered_map<std::string, Entry> best;
    table.scan(index.keyColumns, [&](const RowRef& ref, const std::vector<Value>& values) {
        std::string key;
        std::string rest;
        std::string part;
        for (std::size_t k = 0; k < values.size(); ++k) {
            const bool present = keyPart(values[k], part);
            if (k < keyCount) {
                if (!present)
                    return;
                if (k > 0)
                    key.push_back(kSeparator);
                key += part;
            } else {
                rest += (present ? "1" : "0") + part + kSeparator;
            }
        }
        auto [it, inserted] = best.try_emplace(std::move(key), Entry{rest, ref});
        if (!inserted && rest < it->second.rest)
            it->second = Entry{std::move(rest), ref};
    });
    auto lookup = std::make_shared<Lookup>();
    lookup->reserve(best.size());
    for (auto& [key, entry] : best) lookup->emplace(key, entry.ref);
    return lookup;
}

}  // namespace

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
