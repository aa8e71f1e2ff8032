#include "jet_table_layout.h"

#include "dbengine.h"
#include "errors.h"
#include "jet_file.h"
#include "jet_text.h"
#include "names.h"

namespace dbengine::jet {

namespace {

constexpr int kMaxColumns = 256;
constexpr int kMaxIndexes = 1000;
constexpr int kKeySlots = 10;

// Reads a definition that may go on over several pages (each next page's
// number at offset 4, its data from offset 8).
class DefinitionCursor {
  public:
    DefinitionCursor(const JetPageFile& file, std::uint32_t page, const std::string& table)
        : file_(file), table_(table) {
        load(page);
    }
    unsigned byte() {
        if (pos_ >= page_.size()) {
            load(get32(page_.data() + 4));
            pos_ = 8;
        }
        return page_[pos_++];
    }
    unsigned word() {
        const unsigned low = byte();
        return low | (byte() << 8);
    }
    std::uint32_t dword() {
        const std::uint32_t low = word();
        return low | (static_cast<std::uint32_t>(word()) << 16);
    }
    std::string bytes(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(byte()));
        return out;
    }
    void skip(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) byte();
    }
    void seek(std::size_t pos) { pos_ = pos; }
    [[noreturn]] void damaged(const std::string& what) const {
        fail(kErrCorrupt, "The Jet database " + quoted(file_.path()) +
                              " is damaged: the definition of table " + quoted(table_) + " " +
                              what + ".");
    }

  private:
    void load(std::uint32_t page) {
        if (page == 0 || page >= file_.pageCount() || ++pages_ > 64)
            damaged("goes on outside the file");
        page_ = readPage(file_, page);
        if (page_[0] != 0x02)
            damaged("goes on to a page of another kind");
    }
    const JetPageFile& file_;
    const std::string& table_;
    Page page_;
    std::size_t pos_ = 0;
    int pages_ = 0;
};

std::string nameText(const JetPageFile& file, const std::string& raw) {
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    if (!file.jet3())
        return jet4Text(p, raw.size());
    return codePageText(p, raw.size(), file.header().codePage).value_or(raw);
}

}  // namespace

const LayoutColumn* TableLayout::column(int number) const {
    for (const auto& c : columns) {
        if (c.number == number)
            return &c;
    }
    return nullptr;
}

const LayoutColumn* TableLayout::columnNamed(const std::string& wanted) const {
    for (const auto& c : columns) {
        if (equalsNoCase(c.name, wanted))
            return &c;
    }
    return nullptr;
}

TableLayout readTableLayout(const JetPageFile& file, std::uint32_t page, const std::string& name) {
    const bool jet3 = layoutOf(file).jet3;
    TableLayout t;
    t.name = name;
    t.definitionPage = page;
    DefinitionCursor in(file, page, name);
    in.seek(jet3 ? 25 : 45);
    const unsigned columnCount = in.word();
    const std::uint32_t logicalCount = in.dword();
    const std::uint32_t realCount = in.dword();
    if (columnCount == 0 || columnCount > kMaxColumns || logicalCount > kMaxIndexes ||
        realCount > logicalCount) {
        in.damaged("is out of range");
    }
    in.seek(jet3 ? 43 : 63);
    in.skip(realCount * (jet3 ? 8 : 12));
    for (unsigned i = 0; i < columnCount; ++i) {
        const std::string rec = in.bytes(jet3 ? 18 : 25);
        const auto* r = reinterpret_cast<const unsigned char*>(rec.data());
        LayoutColumn c;
        c.type = r[0];
        if (jet3) {
            c.number = get16(r + 1);
            c.varIndex = get16(r + 3);
            c.sortOrder = get16(r + 9);
            c.fixed = (r[13] & 0x01) != 0;
            c.fixedOffset = get16(r + 14);
            c.size = get16(r + 16);
        } else {
            c.number = get16(r + 5);
            c.varIndex = get16(r + 7);
            c.sortOrder = get16(r + 11);
            c.sortVersion = r[14];
            c.fixed = (r[15] & 0x01) != 0;
            c.fixedOffset = get16(r + 21);
            c.size = get16(r + 23);
        }
        t.columns.push_back(c);
    }
    for (auto& c : t.columns) {
        const std::string raw = jet3 ? in.bytes(in.byte()) : in.bytes(in.word());
        c.name = nameText(file, raw);
    }
    t.indexes.resize(realCount);
    for (auto& index : t.indexes) {
        if (!jet3)
            in.skip(4);
        for (int k = 0; k < kKeySlots; ++k) {
            const unsigned number = in.word();
            const unsigned order = in.byte();
            if (number != 0xFFFF)
                index.keys.push_back({static_cast<int>(number), (order & 0x01) != 0});
        }
        in.skip(4);  // usage map
        index.rootPage = in.dword();
        if (!jet3)
            in.skip(4);
        index.flags = in.byte();
        if (!jet3)
            in.skip(5);
    }
    std::vector<std::uint32_t> realOf(logicalCount);
    for (auto& real : realOf) {
        const std::string entry = in.bytes(jet3 ? 20 : 28);
        const auto* e = reinterpret_cast<const unsigned char*>(entry.data()) + (jet3 ? 0 : 4);
        real = get32(e + 4);
    }
    for (std::uint32_t real : realOf) {
        const std::string raw = jet3 ? in.bytes(in.byte()) : in.bytes(in.word());
        if (real < t.indexes.size() && t.indexes[real].name.empty())
            t.indexes[real].name = nameText(file, raw);
    }
    return t;
}

TableLayout readTableLayout(JetFile& file, const std::string& name) {
    const JetTable table(file, name);
    return readTableLayout(file.pages(), table.definitionPage(), table.name());
}

}  // namespace dbengine::jet
