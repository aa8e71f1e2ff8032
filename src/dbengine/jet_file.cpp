/*
 * Turns the raw pages of a Jet file into tables and decoded values. Opening a file scans
 * MSysObjects into the catalogue, and a JetTable then finds its definition page there by name. A
 * scan takes its page list from the usage map; for each live row walkRows follows a move if there
 * is one, crack cuts the row into slices and value decodes the wanted ones. All tables of one file
 * share the page buffers in its Handle, so row slots and slices hold only until another page is
 * loaded.
 */
#include "jet_file.h"

#include <cstring>

#include "errors.h"
#include "jet_decimal.h"
#include "jet_format.h"
#include "jet_text.h"
#include "names.h"

namespace dbengine::jet {

// One object of the file's catalogue.
struct CatalogEntry {
    std::string name;
    int type = 0;  // 1 for a table
    std::uint32_t page = 0;
};

// The state behind a JetFile, shared by every JetTable opened on it. The two buffers are sized
// once to the file's page size and reused for each page read.
struct JetFile::Handle {
    explicit Handle(const std::string& path)
        : file(path),
          pageSize(file.pageSize()),
          pageCount(file.pageCount()),
          jet3(file.jet3()),
          page(pageSize),
          otherPage(pageSize) {}
    // Stays the first member: members are initialised in the order of declaration, and the sizes
    // and buffers below are taken from the open file.
    JetPageFile file;
    std::size_t pageSize;
    std::uint32_t pageCount;
    bool jet3;
    // The page rows are decoded from, and the page of a long value.
    std::vector<unsigned char> page;
    std::vector<unsigned char> otherPage;
    std::uint32_t loaded = 0;  // which page `page` holds; 0 for none
    // The catalogue: the file's tables with their definition pages.
    std::vector<CatalogEntry> tables;
};

namespace {

constexpr int kCatalogTable = 1;
constexpr std::uint16_t kOffsetMask = kRowOffsetMask;
constexpr std::uint16_t kDeletedRow = kRowDeleted;
constexpr std::uint16_t kOverflowRow = kRowOverflow;
// The longest run of overflow pointers followed for one row. Pointers that lead round in a circle
// end in an error here.
constexpr int kMaxOverflowHops = 4;
// 64 MiB. A larger announced length of a memo or OLE value that is not inline is taken as damage
// before its pages are read.
constexpr std::size_t kMaxLongValue = 64u << 20;

std::uint16_t u16(const unsigned char* p) {
    return le16(p);
}
std::uint32_t u32(const unsigned char* p) {
    return le32(p);
}

[[noreturn]] void damaged(const std::string& path, const std::string& what) {
    fail(kErrCorrupt, "The Jet database " + quoted(path) + " is damaged: " + what + ".");
}

// The start, length and flags of one row in a data page's row directory.
struct RowSlot {
    int start = 0;
    int size = 0;
    std::uint16_t flags = 0;
};

// Rows are packed from the end of the page downwards, so a row ends where the one before it in the
// directory starts, and row 0 ends at the page's end. With 4096-byte pages and starts 4000 and
// 3950, row 0 has 96 bytes and row 1 has 50. False means an impossible position or an empty row.
// The deleted flag is only reported in the slot, and callers judge it.
bool rowSlot(const unsigned char* page, std::size_t pageSize, int rco, int row, RowSlot& slot) {
    const int count = u16(page + rco);
    const int dirEnd = rco + 2 + count * 2;
    if (row < 0 || row >= count || static_cast<std::size_t>(dirEnd) > pageSize)
        return false;
    const std::uint16_t raw = u16(page + rco + 2 + row * 2);
    const int start = raw & kOffsetMask;
    // The entry of the row before, at rco + 2 + (row - 1) * 2. Its flags are masked off, since a
    // deleted neighbour still marks the boundary.
    const int end =
        row == 0 ? static_cast<int>(pageSize) : (u16(page + rco + row * 2) & kOffsetMask);
    if (start < dirEnd || end > static_cast<int>(pageSize) || start >= end)
        return false;
    slot = {start, end - start, static_cast<std::uint16_t>(raw & ~kOffsetMask)};
    return true;
}

}  // namespace

JetFile::JetFile(const std::string& path) : path_(path), handle_(std::make_unique<Handle>(path)) {
    readCatalog();
}

const JetPageFile& JetFile::pages() const {
    return handle_->file;
}

// The system table MSysObjects, whose definition is on page 2, lists every
// object: its name, its type and (in Id) its definition page.
void JetFile::readCatalog() {
    constexpr std::uint32_t kCatalogPage = 2;
    // A provisional entry, needed because the JetTable constructor below looks its table up in
    // this very list.
    handle_->tables.push_back({"MSysObjects", kCatalogTable, kCatalogPage});
    std::vector<CatalogEntry> found;
    {
        JetTable objects(*this, "MSysObjects");
        std::vector<std::size_t> wanted;
        for (const char* column : {"Id", "Name", "Type"}) {
            std::size_t i = 0;
            while (i < objects.columns().size() && !equalsNoCase(objects.columns()[i].name, column))
                ++i;
            if (i == objects.columns().size())
                damaged(path_, "its catalogue of tables has no column " + quoted(column));
            // Pushed in the order Id, Name, Type, which fixes the meaning of v[0], v[1] and v[2]
            // in the scan below.
            wanted.push_back(i);
        }
        objects.scan(wanted, [&](const RowRef&, const std::vector<Value>& v) {
            if (isNull(v[0]) || isNull(v[1]) || isNull(v[2]) ||
                !std::holds_alternative<std::string>(v[1]))
                return;
            const auto id = std::get_if<std::int64_t>(&v[0]);
            const auto type = std::get_if<std::int64_t>(&v[2]);
            if (id == nullptr || type == nullptr)
                return;
            // The low seven bits of Type give the kind of object, and the low 24 bits of Id give
            // the definition page. The rows go into a separate list, so the catalogue does not
            // change while it is in use.
            found.push_back({std::get<std::string>(v[1]), static_cast<int>(*type & 0x7F),
                             static_cast<std::uint32_t>(*id & 0x00FFFFFF)});
        });
    }
    // The provisional entry goes too, so MSysObjects stays known only through its own row in the
    // catalogue.
    handle_->tables.clear();
    handle_->tables = std::move(found);
}

std::vector<std::string> JetFile::tableNames() const {
    std::vector<std::string> names;
    // The catalogue keeps objects of every type, so the tables are picked out here.
    for (const auto& e : handle_->tables) {
        if (e.type == kCatalogTable)
            names.push_back(e.name);
    }
    return names;
}

// Defined here because the header knows Handle only by declaration, and unique_ptr needs the
// complete type to delete it.
JetFile::~JetFile() = default;

// Decodes rows of one table. It is made afresh for each call and owns no page: it works on the
// buffers of the file's Handle, which another table of the same file may have filled in the
// meantime. Therefore each method here that needs a page goes through loadPage first, or relies on
// its caller having done so.
struct JetTable::Decoder {
    JetTable& t;
    JetFile::Handle& h;
    std::vector<int> offsets;  // of the variable columns of the row being cracked, reused

    int rco() const { return h.file.rowCountOffset(); }
    unsigned char* buf() const { return h.page.data(); }

    bool loadPage(std::uint32_t page) {
        if (page == 0 || page >= h.pageCount)
            return false;
        if (h.loaded != page) {
            // Cleared before the read, so that if the read throws, a half-filled buffer is not
            // taken for a loaded page later.
            h.loaded = 0;
            h.file.readPage(page, h.page.data());
            h.loaded = page;
        }
        return true;
    }
    // Bytes 4 to 7 of a data page name the definition page of the table that owns it. Rows of
    // another owner would be decoded with the wrong columns.
    bool isOwnDataPage(const unsigned char* page) const {
        return page[0] == kPageData && u32(page + 4) == t.tablePage_;
    }
    // Loads a page that the table's map lists. False for a page of another
    // kind or owner (maps may list stale pages); a page that is no known
    // kind at all, or that cannot be read, means the file is damaged.
    bool loadListedPage(std::uint32_t page) {
        if (!loadPage(page))
            damagedAt("a page of the table cannot be read", page);
        const unsigned char kind = buf()[0];
        if (kind > kPageUsageMap)
            damagedAt("a page of unknown kind", page);
        return isOwnDataPage(buf());
    }
    // The number of directory entries on the loaded page. The whole directory is checked to lie
    // inside the page here, which lets liveSlot read an entry without a check of its own.
    int rows(std::uint32_t page) const {
        const int count = u16(buf() + rco());
        if (rco() + 2 + count * 2 > static_cast<int>(h.pageSize))
            damagedAt("a row directory beyond its page", page);
        return count;
    }
    // The live row at a directory position: false for a deleted row (whose
    // offsets need not make sense any more), an error for a broken one.
    bool liveSlot(std::uint32_t page, int row, RowSlot& slot) const {
        const std::uint16_t raw = u16(buf() + rco() + 2 + row * 2);
        if (raw & kDeletedRow)
            return false;
        if (!rowSlot(buf(), h.pageSize, rco(), row, slot))
            damagedAt("a row outside its page", page);
        return true;
    }
    [[noreturn]] void damagedAt(const std::string& what, std::uint32_t page) const {
        damaged(t.file_.path(),
                what + " (table " + quoted(t.name_) + ", page " + std::to_string(page) + ")");
    }

    // Follows overflow pointers from a live slot of the loaded page to
    // the row's data; on return the loaded page is the page of that data.
    bool resolve(std::uint32_t page, RowSlot slot, RowRef& ref, RowSlot& dataSlot) {
        // Failures throw, so the result is always true. The caller passes only slots with the
        // overflow flag, hence row 0 here is a placeholder that the first hop replaces.
        ref = {page, 0};
        for (int hop = 0; (slot.flags & kOverflowRow) != 0; ++hop) {
            if (hop == kMaxOverflowHops || slot.size < 4)
                damagedAt("a broken overflow row pointer", page);
            // The pointer is one byte of row number and three bytes of page, low byte first: 05 23
            // 01 00 means row 5 of page 0x123. Both are read out before loadPage, which overwrites
            // the buffer that p points into.
            const unsigned char* p = buf() + slot.start;
            const int row = p[0];
            const std::uint32_t target = p[1] | (p[2] << 8) | (p[3] << 16);
            if (!loadPage(target) || !isOwnDataPage(buf()) ||
                !rowSlot(buf(), h.pageSize, rco(), row, slot)) {
                damagedAt("an overflow row pointer leads nowhere", page);
            }
            page = target;
            ref = {target, static_cast<std::uint16_t>(row)};
            // The moved row is marked deleted where it lies, so that a scan
            // meets it only through its pointer.
            if (slot.flags & kDeletedRow)
                slot.flags = 0;
        }
        dataSlot = slot;
        return true;
    }

    // Hands each live row of the listed pages, in order, to visit(ref, data):
    // a moved row with the place and slot of its data, whose page is then
    // the loaded one. Stops, returning true, as soon as visit returns false.
    template <typename Visit>
    bool walkRows(const std::vector<std::uint32_t>& pages, Visit&& visit) {
        // The visitor must leave the shared page buffer as it finds it. The walk reloads its page
        // only after a move, so a page loaded by the visitor would make the next directory entry
        // come from the wrong page.
        for (std::uint32_t page : pages) {
            if (!loadListedPage(page))
                continue;
            const int count = rows(page);
            for (int row = 0; row < count; ++row) {
                RowSlot slot;
                if (!liveSlot(page, row, slot))
                    continue;
                RowRef ref{page, static_cast<std::uint16_t>(row)};
                const bool moved = (slot.flags & kOverflowRow) != 0;
                RowSlot data = slot;
                if (moved)
                    resolve(page, slot, ref, data);
                if (!visit(ref, data))
                    return true;
                // Following the move loaded another page; the walk goes on here.
                if (moved && !loadPage(page))
                    damagedAt("a page cannot be read again", page);
            }
        }
        return false;
    }

    // Where one column's bytes lie, counted from the start of the loaded page. A null slice may
    // still have a place and size, so null has to be tested first.
    struct Slice {
        bool null = true;
        int start = 0;
        int size = 0;
    };

    // Takes the row on the loaded page apart into one slice per column.
    void crack(const RowSlot& row, std::uint32_t page, std::vector<Slice>& out) {
        const unsigned char* pg = buf();
        const int countSize = h.jet3 ? 1 : 2;
        const int rowStart = row.start;
        const int rowSize = row.size;
        // The position of the row's last byte, not one past it. A row is laid out as column count,
        // fixed columns, variable data, offset table, count of variable columns and null mask, so
        // the parts after the data are found by stepping back from here.
        const int rowEnd = rowStart + rowSize - 1;
        if (rowSize < countSize + 1)
            damagedAt("a row too short for its header", page);
        const int rowCols = h.jet3 ? pg[rowStart] : u16(pg + rowStart);
        const int maskSize = (rowCols + 7) / 8;
        bool hasVar = false;
        // The count of variable columns and the offset table are looked for only when the table
        // defines a variable column. Otherwise the null mask directly follows the data.
        for (const auto& c : t.columns_) hasVar = hasVar || !c.fixed;
        const int trailer = maskSize + (hasVar ? countSize : 0);
        if (rowSize < countSize + trailer)
            damagedAt("a row too short for its null mask", page);
        const unsigned char* mask = pg + rowEnd - maskSize + 1;
        int rowVarCols = 0;
        if (hasVar) {
            rowVarCols = h.jet3 ? pg[rowEnd - maskSize] : u16(pg + rowEnd - maskSize - 1);
            if (rowVarCols > rowCols)
                damagedAt("a row with more variable columns than columns", page);
            // One entry more than there are columns: the last is the end of the data, so that each
            // column ends where the next begins.
            offsets.resize(static_cast<std::size_t>(rowVarCols) + 1);
            if (h.jet3) {
                // Jet 3 offsets are single bytes, so a row longer than 256 bytes has a jump table
                // between the offsets and the column count. Each jump names the entry from which
                // another 256 is added. If the first jump is 2 and entry 2 holds 10, the offset is
                // 266.
                int numJumps = (rowSize - 1) / 256;
                const int colPtr = rowEnd - maskSize - numJumps - 1;
                if (colPtr - rowVarCols < rowStart + countSize)
                    damagedAt("a row whose offset table overruns it", page);
                // The row length counts the trailer as well, which can suggest one jump too many.
                // A row of 258 bytes with a one-byte mask and two variable columns gives one jump
                // at first, but (254 - 2) / 256 is 0, so none is applied. colPtr keeps its place,
                // as the byte is still there.
                if ((colPtr - rowStart - rowVarCols) / 256 < numJumps)
                    --numJumps;
                int jumpsUsed = 0;
                for (int i = 0; i <= rowVarCols; ++i) {
                    // A loop and not a single test, because several jumps may name the same entry
                    // when one value spans more than 256 bytes.
                    while (jumpsUsed < numJumps && i == pg[rowEnd - maskSize - jumpsUsed - 1])
                        ++jumpsUsed;
                    offsets[static_cast<std::size_t>(i)] = pg[colPtr - i] + jumpsUsed * 256;
                }
            } else {
                // The position of the last offset entry. Entries are two bytes each and run
                // backwards: with a one-byte mask at rowEnd, the count starts at rowEnd - 2, entry
                // 0 at rowEnd - 4 and entry 1 at rowEnd - 6.
                const int lowest = rowEnd - maskSize - 3 - rowVarCols * 2;
                if (lowest < rowStart + countSize)
                    damagedAt("a row whose offset table overruns it", page);
                for (int i = 0; i <= rowVarCols; ++i) {
                    offsets[static_cast<std::size_t>(i)] = u16(pg + rowEnd - maskSize - 3 - i * 2);
                }
            }
        }
        // A row may hold fewer columns than the table now defines. Columns beyond the row's own
        // counts get an empty slice and read as Null.
        const int rowFixedCols = rowCols - rowVarCols;
        int fixedFound = 0;
        out.assign(t.columns_.size(), Slice{});
        for (std::size_t i = 0; i < t.columns_.size(); ++i) {
            const ColumnDesc& c = t.columns_[i];
            Slice& s = out[i];
            const int byte = c.number / 8;
            // A set bit means a value is there. Column number 10 is bit 2 of mask byte 1, and a
            // column past the end of the mask counts as absent.
            const bool present = byte < maskSize && (mask[byte] & (1 << (c.number % 8))) != 0;
            s.null = !present;
            // A Boolean has no bytes in the row, since its mask bit is its value. It still takes
            // its turn in the count of fixed columns, or a later fixed column could pass as
            // present in a short row.
            if (c.type == kColBool) {
                if (c.fixed && fixedFound < rowFixedCols)
                    ++fixedFound;
                continue;
            }
            if (c.fixed && fixedFound < rowFixedCols) {
                ++fixedFound;
                s.start = rowStart + countSize + c.fixedOffset;
                s.size = c.size;
                // Only a column that claims a value makes this an error. For a Null the place is
                // meaningless, so the slice is just emptied.
                if (c.fixedOffset < 0 || c.size < 0 || s.start + s.size > rowEnd + 1) {
                    if (!s.null)
                        damagedAt("a fixed column beyond its row", page);
                    s = Slice{};
                }
            } else if (!c.fixed && static_cast<int>(c.varIndex) < rowVarCols) {
                // Offsets count from the start of the row. Entries 10, 15, 15 give a first column
                // of five bytes and a second of none, which is an empty value and not Null if its
                // mask bit is set.
                const int from = offsets[c.varIndex];
                const int to = offsets[c.varIndex + 1];
                if (from > to || rowStart + to > rowEnd + 1) {
                    if (!s.null)
                        damagedAt("a variable column beyond its row", page);
                    s = Slice{};
                    continue;
                }
                s.start = rowStart + from;
                s.size = to - from;
            } else {
                s = Slice{};
            }
        }
    }

    // Jet 4 text has one encoding of its own, while Jet 3 text depends on the code page in the
    // file header. An unsupported code page therefore shows up only when a text is first decoded,
    // not when the file is opened.
    std::string text(const unsigned char* src, std::size_t n) const {
        if (!h.jet3)
            return jet4Text(src, n);
        auto converted = codePageText(src, n, h.file.header().codePage);
        if (!converted) {
            fail(kErrNotSupported,
                 "The Jet database " + quoted(t.file_.path()) + " stores its text in code page " +
                     std::to_string(h.file.header().codePage) +
                     ", which this engine cannot read (table " + quoted(t.name_) + ").");
        }
        return std::move(*converted);
    }

    // The bytes of a memo or OLE value: inline, on one other page, or on a
    // chain of pages. The loaded page stays (other pages go through the
    // second page buffer).
    std::string longValue(const unsigned char* field, int size, std::uint32_t page) {
        // The header has 12 bytes: length with two flag bits on top, then the pointer to the first
        // row. Inline data starts right after it.
        if (size < 12)
            damagedAt("a long value shorter than its header", page);
        const std::uint32_t lenFlags = u32(field);
        const std::size_t length = lenFlags & 0x3fffffff;
        // The top bit marks an inline value. The announced length is cut to the bytes the field
        // really has.
        if (lenFlags & 0x80000000u) {
            const std::size_t have = static_cast<std::size_t>(size - 12);
            return std::string(reinterpret_cast<const char*>(field + 12), std::min(length, have));
        }
        if (length > kMaxLongValue)
            damagedAt("a long value of impossible length", page);
        std::string out;
        // A pointer holds the page in its upper 24 bits and the row in the lowest byte: 0x00012305
        // is row 5 of page 0x123. Zero ends a chain, and a chain that ends early gives a shorter
        // value without an error.
        std::uint32_t pgRow = u32(field + 4);
        const bool single = (lenFlags & 0x40000000u) != 0;
        for (std::uint32_t hops = 0; pgRow != 0 && out.size() < length; ++hops) {
            // A circle of rows that carry no data would never reach the length, so the number of
            // hops is limited too.
            if (hops > h.pageCount)
                damagedAt("a long value chain that loops", page);
            const std::uint32_t lvPage = pgRow >> 8;
            if (lvPage == 0 || lvPage >= h.pageCount)
                damagedAt("a long value on a page outside the file", page);
            // field still points into the first buffer, and the row's other columns have yet to be
            // decoded from it, so this page goes into the second one.
            h.file.readPage(lvPage, h.otherPage.data());
            RowSlot slot;
            if (!rowSlot(h.otherPage.data(), h.pageSize, rco(), static_cast<int>(pgRow & 0xff),
                         slot)) {
                damagedAt("a long value row that does not exist", lvPage);
            }
            const unsigned char* data = h.otherPage.data() + slot.start;
            if (single) {
                out.append(reinterpret_cast<const char*>(data),
                           std::min<std::size_t>(slot.size, length));
                break;
            }
            if (slot.size < 4)
                damagedAt("a long value row too short", lvPage);
            // In a chain, each row starts with the pointer to the next one, and its data follows
            // after those four bytes. A row on a single page has no such pointer.
            pgRow = u32(data);
            out.append(reinterpret_cast<const char*>(data + 4),
                       static_cast<std::size_t>(slot.size - 4));
        }
        // The last row of a chain may hold more bytes than the value still needs.
        if (out.size() > length)
            out.resize(length);
        return out;
    }

    // Decodes one slice of the loaded page. All integer types widen to int64, while money, floats
    // and dates become double. page serves only for error messages.
    Value value(const ColumnDesc& c, const Slice& s, std::uint32_t page) {
        // Comes before the Null test: for a Boolean the missing mask bit means False, so the
        // column yields -1 or 0 and never Null.
        if (c.type == kColBool)
            return std::int64_t{s.null ? 0 : -1};
        if (s.null)
            return Value{};
        const unsigned char* p = buf() + s.start;
        // Guards the fixed-width reads below, since a slice's size comes from the file and may not
        // match the column's type.
        auto need = [&](int n) {
            if (s.size < n)
                damagedAt("the column " + quoted(c.name) + " is shorter than its type", page);
        };
        switch (c.type) {
            case kColByte:
                need(1);
                return std::int64_t{p[0]};
            case kColInt:
                need(2);
                return std::int64_t{static_cast<std::int16_t>(u16(p))};
            case kColLong:
            case kColComplex:
                need(4);
                return std::int64_t{static_cast<std::int32_t>(u32(p))};
            case kColMoney: {
                need(8);
                const auto v = static_cast<std::int64_t>(
                    u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32));
                // Money is stored as a 64-bit count of ten-thousandths, so 12345600 gives 1234.56.
                return static_cast<double>(v) / 10000.0;
            }
            case kColFloat: {
                need(4);
                float f;
                // Copied because a column may start at any address, where reading it directly as a
                // float would be undefined.
                std::memcpy(&f, p, 4);
                return static_cast<double>(f);
            }
            case kColDouble:
            case kColDateTime: {
                need(8);
                double d;
                std::memcpy(&d, p, 8);
                return d;
            }
            case kColText:
                return text(p, static_cast<std::size_t>(s.size));
            case kColMemo: {
                const std::string raw = longValue(p, s.size, page);
                return text(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
            }
            case kColOle:
                return longValue(p, s.size, page);
            case kColGuid: {
                need(16);
                char buf[40];
                // The first three groups are little-endian numbers and the last eight bytes are
                // printed as stored. The text has 38 characters, which fit the buffer with the
                // closing zero.
                std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                              u32(p), u16(p + 4), u16(p + 6), p[8], p[9], p[10], p[11], p[12],
                              p[13], p[14], p[15]);
                return std::string(buf);
            }
            case kColNumeric: {
                need(17);
                return decimalText(p, c.scale);
            }
            // Binary columns and types without a case of their own are handed over as raw bytes.
            default:
                return std::string(reinterpret_cast<const char*>(p),
                                   static_cast<std::size_t>(s.size));
        }
    }
};

// The JetFile must outlive the table, which keeps a reference to it. Names match without regard to
// case and the first match wins; name_ then takes the catalogue's spelling, not the caller's.
JetTable::JetTable(JetFile& file, const std::string& name) : file_(file) {
    const CatalogEntry* entry = nullptr;
    for (const auto& e : file.handle().tables) {
        if (e.type == kCatalogTable && equalsNoCase(e.name, name)) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) {
        fail(kErrObjectNotFound,
             "The table " + quoted(name) + " does not exist in " + quoted(file.path()) + ".");
    }
    name_ = entry->name;
    if (entry->page == 0 || entry->page >= file.handle().pageCount) {
        damaged(file.path(), "the definition of table " + quoted(name_) + " lies outside the file");
    }
    tablePage_ = entry->page;
    TableDefinition def = readTableDefinition(file.pages(), tablePage_, name_);
    rowCount_ = def.rowCount;
    usageMap_ = std::move(def.usageMap);
    columns_ = std::move(def.columns);
    indexes_ = std::move(def.indexes);
}

JetTable::~JetTable() = default;

// Limited to 1048576, so that a damaged count cannot make a caller reserve memory without bound.
std::size_t JetTable::rowCountHint() const {
    return std::min<std::size_t>(rowCount_, 1u << 20);
}

// The pages the table's usage map lists. Type 0 maps hold a bitmap from a
// start page; type 1 maps list map pages, each a bitmap of
// (page size - 4) * 8 pages. Another type: every page of the file.
const std::vector<std::uint32_t>& JetTable::dataPages() {
    // The list is built at the first call and kept for the life of the table.
    if (pagesKnown_)
        return dataPages_;
    JetFile::Handle& h = file_.handle();
    const auto* map = reinterpret_cast<const unsigned char*>(usageMap_.data());
    const std::size_t size = usageMap_.size();
    // Drops page 0, which is the file header, and bits that stand for pages past the end of the
    // file.
    auto add = [&](std::uint64_t page) {
        if (page > 0 && page < h.pageCount)
            dataPages_.push_back(static_cast<std::uint32_t>(page));
    };
    // The start page follows the type byte and the bitmap begins at byte 5. With start page 100,
    // bit 3 of byte 6 stands for page 100 + 8 + 3 = 111.
    if (size >= 5 && map[0] == 0) {
        const std::uint32_t start = u32(map + 1);
        for (std::size_t byte = 5; byte < size; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (map[byte] & (1 << bit))
                    add(start + (byte - 5) * 8 + static_cast<std::size_t>(bit));
            }
        }
    } else if (size >= 1 && map[0] == 1) {
        const std::size_t perMapPage = (h.pageSize - 4) * 8;
        std::vector<unsigned char> bits(h.pageSize);
        for (std::size_t i = 0; 1 + i * 4 + 4 <= size; ++i) {
            const std::uint32_t mapPage = u32(map + 1 + i * 4);
            // No map page means no pages of the table in this stretch. The entry still counts in
            // i: with 4096-byte pages, entry 1 always begins at page 32736.
            if (mapPage == 0)
                continue;
            if (mapPage >= h.pageCount) {
                damaged(file_.path(),
                        "the page map of table " + quoted(name_) + " lies outside the file");
            }
            h.file.readPage(mapPage, bits.data());
            for (std::size_t byte = 4; byte < h.pageSize; ++byte) {
                for (int bit = 0; bit < 8 && bits[byte] != 0; ++bit) {
                    if (bits[byte] & (1 << bit))
                        add(i * perMapPage + (byte - 4) * 8 + static_cast<std::size_t>(bit));
                }
            }
        }
    } else {
        // This also takes an empty map and a type 0 map too short for its start page. Pages of
        // other tables do no harm in the list, as loadListedPage checks the owner.
        for (std::uint32_t p = 1; p < h.pageCount; ++p) dataPages_.push_back(p);
    }
    pagesKnown_ = true;
    return dataPages_;
}

void JetTable::scan(const std::vector<std::size_t>& wanted,
                    const std::function<void(const RowRef&, const std::vector<Value>&)>& visit) {
    Decoder d{*this, file_.handle(), {}};
    const auto pages = dataPages();
    std::vector<Decoder::Slice> slices;
    // Reused for every row, so a visitor must copy what it wants to keep.
    std::vector<Value> values(wanted.size());
    d.walkRows(pages, [&](const RowRef& ref, const RowSlot& data) {
        // ref.page is the page of the data, which is the loaded one even for a moved row. crack
        // and value both depend on that.
        d.crack(data, ref.page, slices);
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            values[k] = d.value(columns_[wanted[k]], slices[wanted[k]], ref.page);
        }
        visit(ref, values);
        return true;
    });
}

// Expects a RowRef that a scan or firstRow gave out. Such a reference already points at the data,
// so no overflow pointer is followed, and the deleted flag is not tested because the target of a
// move carries it.
std::vector<Value> JetTable::readRow(const RowRef& ref) {
    Decoder d{*this, file_.handle(), {}};
    RowSlot slot;
    if (!d.loadPage(ref.page) || !d.isOwnDataPage(d.buf()) ||
        !rowSlot(d.buf(), file_.handle().pageSize, d.rco(), ref.row, slot)) {
        d.damagedAt("a row that was there is gone", ref.page);
    }
    std::vector<Decoder::Slice> slices;
    d.crack(slot, ref.page, slices);
    std::vector<Value> values;
    values.reserve(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i)
        values.push_back(d.value(columns_[i], slices[i], ref.page));
    return values;
}

// The visitor stops the walk at once, and walkRows then returns true. In a table without live rows
// the result is false and ref stays unchanged.
bool JetTable::firstRow(RowRef& ref) {
    Decoder d{*this, file_.handle(), {}};
    return d.walkRows(dataPages(), [&](const RowRef& found, const RowSlot&) {
        ref = found;
        return false;
    });
}

}  // namespace dbengine::jet
