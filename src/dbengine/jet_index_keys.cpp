#include "jet_index_keys.h"

#include "jet_sort_key.h"
#include "jet_text.h"
#include "jet_text_encode.h"

namespace dbengine::jet {

namespace {
constexpr int kGeneralLocale = 1033;
}  // namespace

bool generalSortOrder(const PageLayout& layout, const LayoutColumn& column) {
    const bool general = column.sortOrder == kGeneralLocale || column.sortOrder == 0;
    return general && (layout.jet3 || column.sortVersion == 0);
}

RowKey rowKey(const PageLayout& layout, const TableLayout& table, const RealIndex& index,
              const RowFields& fields) {
    RowKey key;
    for (const KeyColumn& k : index.keys) {
        const LayoutColumn* c = table.column(k.number);
        if (c == nullptr) {
            key.problem = KeyProblem::ColumnType;
            return key;
        }
        const Value v = fieldValue(layout, fields, *c);
        if (isNull(v)) {
            key.bytes += nullKey(k.ascending);
            continue;
        }
        key.allNull = false;
        if (c->type == kTypeText) {
            if (!generalSortOrder(layout, *c)) {
                key.problem = KeyProblem::SortOrder;
                key.column = c;
                return key;
            }
            const auto text = utf16FromUtf8(std::get<std::string>(v));
            const auto bytes =
                text ? generalTextKey(*text, layout.jet3, k.ascending) : std::nullopt;
            if (!bytes) {
                key.problem = KeyProblem::Character;
                key.column = c;
                return key;
            }
            key.bytes += *bytes;
        } else if (c->type == kTypeInt || c->type == kTypeLong) {
            key.bytes +=
                integerKey(std::get<std::int64_t>(v), c->type == kTypeInt ? 2 : 4, k.ascending);
        } else {
            key.problem = KeyProblem::ColumnType;
            key.column = c;
            return key;
        }
    }
    return key;
}

}  // namespace dbengine::jet
