#include "jet_table_def.h"

#include <algorithm>
#include <vector>

#include "dbengine.h"
#include "errors.h"
#include "jet_format.h"
#include "jet_text.h"

namespace dbengine::jet {

namespace {

// Where the fields of a definition lie in each version.
struct Layout {
    int rowCount;
    int columnCount;
    int indexCount;
    int realIndexCount;
    int usageMap;
    int columnsStart;  // after it: one entry per real index, then the column records
    int realIndexEntry;
    int columnRecord;
    int colNumber;
    int colVarIndex;
    int colFlags;
    int colFixedOffset;
    int colSize;
};
constexpr Layout kJet3{12, 25, 27, 31, 35, 43, 8, 18, 1, 3, 13, 14, 16};
constexpr Layout kJet4{16, 45, 47, 51, 55, 63, 12, 25, 5, 7, 15, 21, 23};
constexpr int kColPrecision = 11;
constexpr int kColScale = 12;
constexpr int kMaxColumns = 255;
constexpr int kMaxIndexes = 1000;
constexpr int kIndexKeySlots = 10;

// Reads a definition byte by byte from a position on one of its pages,
// going on to the next page of the definition (its number at offset 4; the
// data there starts at offset 8).
class DefinitionReader {
  public:
    DefinitionReader(const JetPageFile& file, const std::string& table, std::uint32_t page)
        : file_(file), table_(table), buf_(file.pageSize()) {
        load(page);
    }
    [[noreturn]] void damaged(const std::string& what) const {
        fail(kErrCorrupt, "The Jet database " + quoted(file_.path()) +
                              " is damaged: the definition of table " + quoted(table_) + " " +
                              what + ".");
    }
    const unsigned char* firstPage() const { return first_.data(); }
    void seek(std::size_t pos) { pos_ = pos; }
    unsigned byte() {
        if (pos_ >= buf_.size()) {
            load(le32(buf_.data() + 4));
            pos_ = 8;
        }
        return buf_[pos_++];
    }
    unsigned word() {
        const unsigned low = byte();
        return low | (byte() << 8);
    }
    std::uint32_t dword() {
        const std::uint32_t low = word();
        return low | (static_cast<std::uint32_t>(word()) << 16);
    }
    void skip(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) byte();
    }
    std::vector<unsigned char> bytes(std::size_t n) {
        std::vector<unsigned char> out(n);
        for (auto& b : out) b = static_cast<unsigned char>(byte());
        return out;
    }

  private:
    void load(std::uint32_t page) {
        if (page == 0 || page >= file_.pageCount() || ++pages_ > file_.pageCount())
            damaged("continues on page " + std::to_string(page) + ", outside the file");
        file_.readPage(page, buf_.data());
        if (buf_[0] != kPageTableDefinition)
            damaged("continues on page " + std::to_string(page) + ", which is no definition page");
        if (first_.empty())
            first_ = buf_;
    }
    const JetPageFile& file_;
    const std::string& table_;
    std::vector<unsigned char> buf_;
    std::vector<unsigned char> first_;
    std::size_t pos_ = 0;
    std::uint32_t pages_ = 0;
};

std::string nameText(const JetPageFile& file, DefinitionReader& in) {
    if (!file.jet3()) {
        const auto raw = in.bytes(in.word());
        return jet4Text(raw.data(), raw.size());
    }
    const auto raw = in.bytes(in.byte());
    auto text = codePageText(raw.data(), raw.size(), file.header().codePage);
    if (!text) {
        fail(kErrNotSupported,
             "The Jet database " + quoted(file.path()) + " stores its names in code page " +
                 std::to_string(file.header().codePage) + ", which this engine cannot read.");
    }
    return *text;
}

// The usage map: a row of some data page, named by page << 8 | row.
std::string usageMap(const JetPageFile& file, std::uint32_t ref, DefinitionReader& in) {
    const std::uint32_t page = ref >> 8;
    const unsigned row = ref & 0xff;
    if (page == 0 || page >= file.pageCount())
        in.damaged("names a usage map outside the file");
    std::vector<unsigned char> buf(file.pageSize());
    file.readPage(page, buf.data());
    const int rco = file.rowCountOffset();
    const unsigned count = le16(&buf[static_cast<std::size_t>(rco)]);
    if (row >= count || static_cast<std::size_t>(rco + 2 + 2 * count) > buf.size())
        in.damaged("names a usage map row that does not exist");
    const unsigned start = le16(&buf[static_cast<std::size_t>(rco + 2 + 2 * row)]) & kRowOffsetMask;
    const unsigned end = row == 0
                             ? static_cast<unsigned>(buf.size())
                             : le16(&buf[static_cast<std::size_t>(rco + 2 * row)]) & kRowOffsetMask;
    if (start >= end || end > buf.size())
        in.damaged("names a usage map row outside its page");
    return std::string(reinterpret_cast<const char*>(&buf[start]), end - start);
}

}  // namespace

TableDefinition readTableDefinition(const JetPageFile& file, std::uint32_t page,
                                    const std::string& table) {
    const Layout& at = file.jet3() ? kJet3 : kJet4;
    DefinitionReader in(file, table, page);
    const unsigned char* head = in.firstPage();
    TableDefinition def;
    def.rowCount = le32(head + at.rowCount);
    const int columnCount = le16(head + at.columnCount);
    const auto indexCount = le32(head + at.indexCount);
    const auto realIndexCount = le32(head + at.realIndexCount);
    if (columnCount == 0 || columnCount > kMaxColumns || indexCount > kMaxIndexes ||
        realIndexCount > indexCount) {
        in.damaged("is out of range");
    }
    def.usageMap = usageMap(file, le32(head + at.usageMap), in);

    in.seek(static_cast<std::size_t>(at.columnsStart));
    in.skip(static_cast<std::size_t>(at.realIndexEntry) * realIndexCount);
    for (int i = 0; i < columnCount; ++i) {
        const auto record = in.bytes(static_cast<std::size_t>(at.columnRecord));
        ColumnDesc c;
        c.type = record[0];
        c.number = record[static_cast<std::size_t>(at.colNumber)];
        c.varIndex = le16(&record[static_cast<std::size_t>(at.colVarIndex)]);
        c.fixed = (record[static_cast<std::size_t>(at.colFlags)] & 0x01) != 0;
        c.fixedOffset = le16(&record[static_cast<std::size_t>(at.colFixedOffset)]);
        c.size = c.type == kColBool ? 0 : le16(&record[static_cast<std::size_t>(at.colSize)]);
        if (c.type == kColNumeric) {
            c.precision = record[kColPrecision];
            c.scale = record[kColScale];
        }
        def.columns.push_back(std::move(c));
    }
    for (auto& c : def.columns) c.name = nameText(file, in);
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const ColumnDesc& a, const ColumnDesc& b) { return a.number < b.number; });

    // The real indexes (key column numbers and order, root page, flags),
    // then the logical ones (each naming its real index), then their names.
    struct RealIndex {
        std::vector<int> keys;
        std::vector<bool> ascending;
        std::uint32_t root = 0;
        unsigned flags = 0;
    };
    std::vector<RealIndex> reals(realIndexCount);
    for (auto& real : reals) {
        if (!file.jet3())
            in.skip(4);
        for (int k = 0; k < kIndexKeySlots; ++k) {
            const unsigned column = in.word();
            const unsigned order = in.byte();
            if (column != 0xFFFF) {
                real.keys.push_back(static_cast<int>(column));
                real.ascending.push_back((order & 0x01) != 0);
            }
        }
        in.skip(4);  // the index's usage map
        real.root = in.dword();
        real.flags = in.byte();
        if (!file.jet3())
            in.skip(9);
    }
    std::vector<std::pair<std::uint32_t, bool>> logical(indexCount);
    for (auto& [real, primary] : logical) {
        const auto entry = in.bytes(file.jet3() ? 20 : 28);
        const unsigned char* e = entry.data() + (file.jet3() ? 0 : 4);
        real = le32(e + 4);
        primary = e[19] == 1;
    }
    for (const auto& [real, primary] : logical) {
        IndexDesc desc;
        desc.name = nameText(file, in);
        desc.primaryKey = primary;
        if (real < reals.size()) {
            const RealIndex& r = reals[real];
            desc.rootPage = r.root;
            desc.flags = r.flags;
            desc.ascending = r.ascending;
            for (int number : r.keys) {
                for (std::size_t c = 0; c < def.columns.size(); ++c) {
                    if (def.columns[c].number == number)
                        desc.keyColumns.push_back(c);
                }
            }
            if (desc.keyColumns.size() != r.keys.size())
                desc.keyColumns.clear();  // a key column that the table does not have
        }
        def.indexes.push_back(std::move(desc));
    }
    return def;
}

}  // namespace dbengine::jet
