#include "jet_file.h"

#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "errors.h"
#include "names.h"

namespace dbengine::jet {

struct JetFile::Handle {
    MdbHandle* mdb = nullptr;
    std::size_t pageSize = 0;
    std::uint32_t pageCount = 0;
    bool jet3 = false;
    // The catalogue: the file's tables with their definition pages. Read
    // here rather than by mdb_read_catalog, which also parses every
    // object's properties and never returns on some damaged ones.
    std::vector<std::unique_ptr<MdbCatalogEntry>> tables;
};

namespace {

constexpr std::uint16_t kOffsetMask = 0x1fff;
constexpr std::uint16_t kDeletedRow = 0x8000;
constexpr std::uint16_t kOverflowRow = 0x4000;
constexpr int kMaxOverflowHops = 4;
constexpr std::size_t kMaxLongValue = 64u << 20;

std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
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

bool rowSlot(const unsigned char* page, std::size_t pageSize, int rco, int row, RowSlot& slot) {
    const int count = u16(page + rco);
    const int dirEnd = rco + 2 + count * 2;
    if (row < 0 || row >= count || static_cast<std::size_t>(dirEnd) > pageSize)
        return false;
    const std::uint16_t raw = u16(page + rco + 2 + row * 2);
    const int start = raw & kOffsetMask;
    const int end =
        row == 0 ? static_cast<int>(pageSize) : (u16(page + rco + row * 2) & kOffsetMask);
    if (start < dirEnd || end > static_cast<int>(pageSize) || start >= end)
        return false;
    slot = {start, end - start, static_cast<std::uint16_t>(raw & ~kOffsetMask)};
    return true;
}

}  // namespace

JetFile::JetFile(const std::string& path) : path_(path), handle_(std::make_unique<Handle>()) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail(kErrFileNotFound, "Could not find file " + quoted(path) + ".");
    unsigned char head[0x18] = {};
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(head), sizeof head);
        if (in.gcount() != sizeof head)
            damaged(path, "the file ends inside its first page");
    }
    const std::uint32_t version = u32(head + 0x14);
    handle_->jet3 = version == MDB_VER_JET3;
    handle_->pageSize = handle_->jet3 ? 2048 : 4096;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < 3 * handle_->pageSize || size % handle_->pageSize != 0) {
        damaged(path, "its length (" + std::to_string(size) + " bytes) is not a whole number of " +
                          std::to_string(handle_->pageSize) + "-byte pages");
    }
    handle_->pageCount = static_cast<std::uint32_t>(size / handle_->pageSize);
    handle_->mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (handle_->mdb == nullptr)
        damaged(path, "its header page cannot be read");
    try {
        if (static_cast<std::size_t>(handle_->mdb->fmt->pg_size) != handle_->pageSize)
            damaged(path, "its page size does not match its version");
        readCatalog();
    } catch (...) {
        mdb_close(handle_->mdb);  // the destructor does not run for a failed constructor
        throw;
    }
}

namespace {

std::unique_ptr<MdbCatalogEntry> catalogEntry(MdbHandle* mdb, const std::string& name, int type,
                                              std::uint32_t page, int flags) {
    auto entry = std::make_unique<MdbCatalogEntry>();
    entry->mdb = mdb;
    std::snprintf(entry->object_name, sizeof entry->object_name, "%s", name.c_str());
    entry->object_type = type;
    entry->table_pg = page;
    entry->flags = flags;
    return entry;
}

}  // namespace

// The system table MSysObjects, whose definition is on page 2, lists every
// object: its name, its type and (in Id) its definition page.
void JetFile::readCatalog() {
    constexpr std::uint32_t kCatalogPage = 2;
    handle_->tables.push_back(
        catalogEntry(handle_->mdb, "MSysObjects", MDB_TABLE, kCatalogPage, 0));
    std::vector<std::unique_ptr<MdbCatalogEntry>> found;
    {
        JetTable objects(*this, "MSysObjects");
        std::vector<std::size_t> wanted;
        for (const char* column : {"Id", "Name", "Type", "Flags"}) {
            std::size_t i = 0;
            while (i < objects.columns().size() && !equalsNoCase(objects.columns()[i].name, column))
                ++i;
            if (i == objects.columns().size())
                damaged(path_, "its catalogue of tables has no column " + quoted(column));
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
            const auto* flags = std::get_if<std::int64_t>(&v[3]);
            found.push_back(catalogEntry(handle_->mdb, std::get<std::string>(v[1]),
                                         static_cast<int>(*type & 0x7F),
                                         static_cast<std::uint32_t>(*id & 0x00FFFFFF),
                                         flags ? static_cast<int>(*flags) : 0));
        });
    }
    handle_->tables.clear();
    handle_->tables = std::move(found);
}

std::vector<std::string> JetFile::tableNames() const {
    std::vector<std::string> names;
    for (const auto& e : handle_->tables) {
        if (e->object_type == MDB_TABLE)
            names.emplace_back(e->object_name);
    }
    return names;
}

JetFile::~JetFile() {
    if (handle_->mdb != nullptr)
        mdb_close(handle_->mdb);
}

struct JetTable::Decoder {
    JetTable& t;
    JetFile::Handle& h;

    MdbHandle* mdb() const { return h.mdb; }
    int rco() const { return h.mdb->fmt->row_count_offset; }

    bool loadPage(std::uint32_t page) {
        if (page == 0 || page >= h.pageCount)
            return false;
        return mdb_read_pg(h.mdb, page) == static_cast<ssize_t>(h.pageSize);
    }
    bool isOwnDataPage(const unsigned char* page) const {
        return page[0] == MDB_PAGE_DATA && u32(page + 4) == t.tablePage_;
    }
    // Loads a page that the table's map lists. False for a page of another
    // kind or owner (maps may list stale pages); a page that is no known
    // kind at all, or that cannot be read, means the file is damaged.
    bool loadListedPage(std::uint32_t page) {
        if (!loadPage(page))
            damagedAt("a page of the table cannot be read", page);
        const unsigned char kind = h.mdb->pg_buf[0];
        if (kind > MDB_PAGE_MAP)
            damagedAt("a page of unknown kind", page);
        return isOwnDataPage(h.mdb->pg_buf);
    }
    int rows(std::uint32_t page) const {
        const int count = u16(h.mdb->pg_buf + rco());
        if (rco() + 2 + count * 2 > static_cast<int>(h.pageSize))
            damagedAt("a row directory beyond its page", page);
        return count;
    }
    // The live row at a directory position: false for a deleted row (whose
    // offsets need not make sense any more), an error for a broken one.
    bool liveSlot(std::uint32_t page, int row, RowSlot& slot) const {
        const std::uint16_t raw = u16(h.mdb->pg_buf + rco() + 2 + row * 2);
        if (raw & kDeletedRow)
            return false;
        if (!rowSlot(h.mdb->pg_buf, h.pageSize, rco(), row, slot))
            damagedAt("a row outside its page", page);
        return true;
    }
    [[noreturn]] void damagedAt(const std::string& what, std::uint32_t page) const {
        damaged(t.file_.path(),
                what + " (table " + quoted(t.name_) + ", page " + std::to_string(page) + ")");
    }

    // Follows overflow pointers from a live slot of the page in pg_buf to
    // the row's data; on return pg_buf holds the page of that data.
    bool resolve(std::uint32_t page, RowSlot slot, RowRef& ref, RowSlot& dataSlot) {
        ref = {page, 0};
        for (int hop = 0; (slot.flags & kOverflowRow) != 0; ++hop) {
            if (hop == kMaxOverflowHops || slot.size < 4)
                damagedAt("a broken overflow row pointer", page);
            const unsigned char* p = h.mdb->pg_buf + slot.start;
            const int row = p[0];
            const std::uint32_t target = p[1] | (p[2] << 8) | (p[3] << 16);
            if (!loadPage(target) || !isOwnDataPage(h.mdb->pg_buf) ||
                !rowSlot(h.mdb->pg_buf, h.pageSize, rco(), row, slot)) {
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
    // a moved row with the place and slot of its data, which pg_buf then
    // holds. Stops, returning true, as soon as visit returns false.
    template <typename Visit>
    bool walkRows(const std::vector<std::uint32_t>& pages, Visit&& visit) {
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

    struct Slice {
        bool null = true;
        int start = 0;
        int size = 0;
    };

    // Takes the row in pg_buf apart into one slice per column.
    void crack(const RowSlot& row, std::uint32_t page, std::vector<Slice>& out) {
        const unsigned char* pg = h.mdb->pg_buf;
        const int countSize = h.jet3 ? 1 : 2;
        const int rowStart = row.start;
        const int rowSize = row.size;
        const int rowEnd = rowStart + rowSize - 1;
        if (rowSize < countSize + 1)
            damagedAt("a row too short for its header", page);
        const int rowCols = h.jet3 ? pg[rowStart] : u16(pg + rowStart);
        const int maskSize = (rowCols + 7) / 8;
        bool hasVar = false;
        for (const auto& c : t.columns_) hasVar = hasVar || !c.fixed;
        const int trailer = maskSize + (hasVar ? countSize : 0);
        if (rowSize < countSize + trailer)
            damagedAt("a row too short for its null mask", page);
        const unsigned char* mask = pg + rowEnd - maskSize + 1;
        int rowVarCols = 0;
        std::vector<int> offsets;
        if (hasVar) {
            rowVarCols = h.jet3 ? pg[rowEnd - maskSize] : u16(pg + rowEnd - maskSize - 1);
            if (rowVarCols > rowCols)
                damagedAt("a row with more variable columns than columns", page);
            offsets.resize(static_cast<std::size_t>(rowVarCols) + 1);
            if (h.jet3) {
                int numJumps = (rowSize - 1) / 256;
                const int colPtr = rowEnd - maskSize - numJumps - 1;
                if (colPtr - rowVarCols < rowStart + countSize)
                    damagedAt("a row whose offset table overruns it", page);
                if ((colPtr - rowStart - rowVarCols) / 256 < numJumps)
                    --numJumps;
                int jumpsUsed = 0;
                for (int i = 0; i <= rowVarCols; ++i) {
                    while (jumpsUsed < numJumps && i == pg[rowEnd - maskSize - jumpsUsed - 1])
                        ++jumpsUsed;
                    offsets[static_cast<std::size_t>(i)] = pg[colPtr - i] + jumpsUsed * 256;
                }
            } else {
                const int lowest = rowEnd - maskSize - 3 - rowVarCols * 2;
                if (lowest < rowStart + countSize)
                    damagedAt("a row whose offset table overruns it", page);
                for (int i = 0; i <= rowVarCols; ++i) {
                    offsets[static_cast<std::size_t>(i)] = u16(pg + rowEnd - maskSize - 3 - i * 2);
                }
            }
        }
        const int rowFixedCols = rowCols - rowVarCols;
        int fixedFound = 0;
        out.assign(t.columns_.size(), Slice{});
        for (std::size_t i = 0; i < t.columns_.size(); ++i) {
            const ColumnDesc& c = t.columns_[i];
            Slice& s = out[i];
            const int byte = c.number / 8;
            const bool present = byte < maskSize && (mask[byte] & (1 << (c.number % 8))) != 0;
            s.null = !present;
            if (c.type == MDB_BOOL) {
                if (c.fixed && fixedFound < rowFixedCols)
                    ++fixedFound;
                continue;
            }
            if (c.fixed && fixedFound < rowFixedCols) {
                ++fixedFound;
                s.start = rowStart + countSize + c.fixedOffset;
                s.size = c.size;
                if (c.fixedOffset < 0 || c.size < 0 || s.start + s.size > rowEnd + 1) {
                    if (!s.null)
                        damagedAt("a fixed column beyond its row", page);
                    s = Slice{};
                }
            } else if (!c.fixed && static_cast<int>(c.varIndex) < rowVarCols) {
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

    std::string text(const unsigned char* src, std::size_t n) {
        if (n == 0)
            return {};
        std::string out;
        if (asciiText(src, n, out))
            return out;
        out.assign(n * 3 + 16, '\0');
        const int got =
            mdb_unicode2ascii(h.mdb, reinterpret_cast<const char*>(src), n, out.data(), out.size());
        out.resize(got > 0 ? std::strlen(out.c_str()) : 0);
        return out;
    }

    // Plain ASCII text, the common case, without a round trip through iconv:
    // Jet 3 code-page bytes, Jet 4 UCS-2, or Jet 4 compressed text (FF FE,
    // then one byte a character while no zero byte switches modes).
    bool asciiText(const unsigned char* src, std::size_t n, std::string& out) const {
        if (h.jet3) {
            for (std::size_t i = 0; i < n; ++i) {
                if (src[i] == 0 || src[i] >= 0x80)
                    return false;
            }
            out.assign(reinterpret_cast<const char*>(src), n);
            return true;
        }
        if (n >= 2 && src[0] == 0xFF && src[1] == 0xFE) {
            for (std::size_t i = 2; i < n; ++i) {
                if (src[i] == 0 || src[i] >= 0x80)
                    return false;
            }
            out.assign(reinterpret_cast<const char*>(src + 2), n - 2);
            return true;
        }
        if (n % 2 != 0)
            return false;
        out.resize(n / 2);
        for (std::size_t i = 0; i < n; i += 2) {
            if (src[i + 1] != 0 || src[i] == 0 || src[i] >= 0x80)
                return false;
            out[i / 2] = static_cast<char>(src[i]);
        }
        return true;
    }

    // The bytes of a memo or OLE value: inline, on one other page, or on a
    // chain of pages. pg_buf is left alone (other pages go through the
    // second page buffer).
    std::string longValue(const unsigned char* field, int size, std::uint32_t page) {
        if (size < 12)
            damagedAt("a long value shorter than its header", page);
        const std::uint32_t lenFlags = u32(field);
        const std::size_t length = lenFlags & 0x3fffffff;
        if (lenFlags & 0x80000000u) {
            const std::size_t have = static_cast<std::size_t>(size - 12);
            return std::string(reinterpret_cast<const char*>(field + 12), std::min(length, have));
        }
        if (length > kMaxLongValue)
            damagedAt("a long value of impossible length", page);
        std::string out;
        std::uint32_t pgRow = u32(field + 4);
        const bool single = (lenFlags & 0x40000000u) != 0;
        for (std::uint32_t hops = 0; pgRow != 0 && out.size() < length; ++hops) {
            if (hops > h.pageCount)
                damagedAt("a long value chain that loops", page);
            const std::uint32_t lvPage = pgRow >> 8;
            if (lvPage == 0 || lvPage >= h.pageCount ||
                mdb_read_alt_pg(h.mdb, lvPage) != static_cast<ssize_t>(h.pageSize)) {
                damagedAt("a long value on a page outside the file", page);
            }
            RowSlot slot;
            if (!rowSlot(h.mdb->alt_pg_buf, h.pageSize, rco(), static_cast<int>(pgRow & 0xff),
                         slot)) {
                damagedAt("a long value row that does not exist", lvPage);
            }
            const unsigned char* data = h.mdb->alt_pg_buf + slot.start;
            if (single) {
                out.append(reinterpret_cast<const char*>(data),
                           std::min<std::size_t>(slot.size, length));
                break;
            }
            if (slot.size < 4)
                damagedAt("a long value row too short", lvPage);
            pgRow = u32(data);
            out.append(reinterpret_cast<const char*>(data + 4),
                       static_cast<std::size_t>(slot.size - 4));
        }
        if (out.size() > length)
            out.resize(length);
        return out;
    }

    Value value(const ColumnDesc& c, const Slice& s, std::uint32_t page) {
        if (c.type == MDB_BOOL)
            return std::int64_t{s.null ? 0 : -1};
        if (s.null)
            return Value{};
        const unsigned char* p = h.mdb->pg_buf + s.start;
        auto need = [&](int n) {
            if (s.size < n)
                damagedAt("the column " + quoted(c.name) + " is shorter than its type", page);
        };
        switch (c.type) {
            case MDB_BYTE:
                need(1);
                return std::int64_t{p[0]};
            case MDB_INT:
                need(2);
                return std::int64_t{static_cast<std::int16_t>(u16(p))};
            case MDB_LONGINT:
            case MDB_COMPLEX:
                need(4);
                return std::int64_t{static_cast<std::int32_t>(u32(p))};
            case MDB_MONEY: {
                need(8);
                const auto v = static_cast<std::int64_t>(
                    u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32));
                return static_cast<double>(v) / 10000.0;
            }
            case MDB_FLOAT: {
                need(4);
                float f;
                std::memcpy(&f, p, 4);
                return static_cast<double>(f);
            }
            case MDB_DOUBLE:
            case MDB_DATETIME: {
                need(8);
                double d;
                std::memcpy(&d, p, 8);
                return d;
            }
            case MDB_TEXT:
                return text(p, static_cast<std::size_t>(s.size));
            case MDB_MEMO: {
                const std::string raw = longValue(p, s.size, page);
                return text(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
            }
            case MDB_OLE:
                return longValue(p, s.size, page);
            case MDB_REPID: {
                need(16);
                char buf[40];
                std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                              u32(p), u16(p + 4), u16(p + 6), p[8], p[9], p[10], p[11], p[12],
                              p[13], p[14], p[15]);
                return std::string(buf);
            }
            case MDB_NUMERIC: {
                need(17);
                char* str = mdb_numeric_to_string(h.mdb, s.start, c.scale, c.precision);
                std::string text = str ? str : "";
                g_free(str);
                return text;
            }
            default:
                return std::string(reinterpret_cast<const char*>(p),
                                   static_cast<std::size_t>(s.size));
        }
    }
};

JetTable::JetTable(JetFile& file, const std::string& name) : file_(file) {
    MdbCatalogEntry* entry = nullptr;
    for (const auto& owned : file.handle().tables) {
        MdbCatalogEntry* e = owned.get();
        if (e->object_type == MDB_TABLE && equalsNoCase(e->object_name, name)) {
            entry = e;
            break;
        }
    }
    if (entry == nullptr) {
        fail(kErrObjectNotFound,
             "The table " + quoted(name) + " does not exist in " + quoted(file.path()) + ".");
    }
    name_ = entry->object_name;
    if (entry->table_pg == 0 || entry->table_pg >= file.handle().pageCount) {
        damaged(file.path(), "the definition of table " + quoted(name_) + " lies outside the file");
    }
    def_ = mdb_read_table(entry);
    if (def_ == nullptr)
        damaged(file.path(), "the definition of table " + quoted(name_) + " cannot be read");
    tablePage_ = static_cast<std::uint32_t>(entry->table_pg);
    try {
        loadDefinition();
    } catch (...) {
        mdb_free_tabledef(def_);  // the destructor does not run for a failed constructor
        throw;
    }
}

void JetTable::loadDefinition() {
    const JetFile& file = file_;
    if (def_->num_cols == 0 || def_->num_cols > MDB_MAX_COLS || def_->num_idxs > 1000 ||
        def_->num_real_idxs > def_->num_idxs) {
        damaged(file.path(), "the definition of table " + quoted(name_) + " is out of range");
    }
    if (mdb_read_columns(def_) == nullptr || def_->columns == nullptr ||
        def_->columns->len != def_->num_cols) {
        damaged(file.path(), "the columns of table " + quoted(name_) + " cannot be read");
    }
    const std::uint32_t indexPage = file_.handle().mdb->cur_pg;  // where mdb_read_columns stopped
    for (unsigned i = 0; i < def_->columns->len; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(def_->columns, i));
        columns_.push_back({c->name, c->col_type, c->col_size, c->is_fixed != 0, c->col_num,
                            c->fixed_offset, c->var_col_num, c->col_scale, c->col_prec});
    }
    readIndexes(indexPage, def_->index_start);
}

namespace {

// Reads a table definition byte by byte from a position on one of its
// pages, going on to the next page of the definition (its number at offset
// 4; the data there starts at offset 8) as libmdb does.
class DefinitionReader {
  public:
    DefinitionReader(JetFile::Handle& h, const std::string& path, std::uint32_t page, int pos)
        : h_(h), path_(path), buf_(h.pageSize), pos_(static_cast<std::size_t>(pos)) {
        load(page);
    }
    unsigned byte() {
        need(1);
        return buf_[pos_++];
    }
    unsigned word() {
        const unsigned low = byte();
        return low | (byte() << 8);
    }
    void skip(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) byte();
    }
    std::string bytes(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(byte()));
        return out;
    }

  private:
    void load(std::uint32_t page) {
        if (page == 0 || page >= h_.pageCount || ++pages_ > h_.pageCount ||
            ::pread(fileno(h_.mdb->f->stream), buf_.data(), h_.pageSize,
                    static_cast<off_t>(page) * static_cast<off_t>(h_.pageSize)) !=
                static_cast<ssize_t>(h_.pageSize) ||
            buf_[0] != MDB_PAGE_TABLE) {
            damaged(path_, "a table definition continues on page " + std::to_string(page) +
                               ", which is no table definition page");
        }
    }
    void need(std::size_t) {
        if (pos_ < h_.pageSize)
            return;
        load(u32(buf_.data() + 4));
        pos_ = 8;
    }
    JetFile::Handle& h_;
    const std::string& path_;
    std::vector<unsigned char> buf_;
    std::size_t pos_;
    std::uint32_t pages_ = 0;
};

}  // namespace

// The index definitions that follow the columns: the real indexes (their
// key column numbers), then the logical ones (each naming its real index),
// then the logical indexes' names.
void JetTable::readIndexes(std::uint32_t page, int pos) {
    JetFile::Handle& h = file_.handle();
    const unsigned realCount = def_->num_real_idxs;
    const unsigned logicalCount = def_->num_idxs;
    if (realCount == 0 && logicalCount == 0)
        return;
    DefinitionReader in(h, file_.path(), page, pos);
    std::vector<std::vector<int>> realKeys(realCount);
    for (auto& keys : realKeys) {
        if (!h.jet3)
            in.skip(4);
        for (int k = 0; k < MDB_MAX_IDX_COLS; ++k) {
            const unsigned column = in.word();
            in.byte();  // ascending or descending
            if (column != 0xFFFF)
                keys.push_back(static_cast<int>(column));
        }
        in.skip(4 + 4 + 1 + (h.jet3 ? 0 : 9));  // usage map, first page, flags
    }
    std::vector<std::uint32_t> realOf(logicalCount);
    for (auto& real : realOf) {
        const std::string entry = in.bytes(h.jet3 ? 20 : 28);
        const auto* e = reinterpret_cast<const unsigned char*>(entry.data()) + (h.jet3 ? 0 : 4);
        real = u32(e + 4);
    }
    for (std::uint32_t real : realOf) {
        std::string name;
        if (h.jet3) {
            name = in.bytes(in.byte());
        } else {
            const std::string raw = in.bytes(in.word());
            std::string out(raw.size() * 3 + 16, '\0');
            mdb_unicode2ascii(h.mdb, raw.data(), raw.size(), out.data(), out.size());
            name = out.c_str();
        }
        IndexDesc desc{name, {}};
        if (real < realKeys.size()) {
            for (int number : realKeys[real]) {
                for (std::size_t c = 0; c < columns_.size(); ++c) {
                    if (columns_[c].number == number)
                        desc.keyColumns.push_back(c);
                }
            }
            if (desc.keyColumns.size() != realKeys[real].size())
                desc.keyColumns.clear();  // a key column that the table does not have
        }
        indexes_.push_back(std::move(desc));
    }
}

JetTable::~JetTable() {
    if (def_ != nullptr)
        mdb_free_tabledef(def_);
}

std::size_t JetTable::rowCountHint() const {
    return std::min<std::size_t>(def_->num_rows, 1u << 20);
}

// The pages the table's usage map lists. Type 0 maps hold a bitmap from a
// start page; type 1 maps list map pages, each a bitmap of
// (page size - 4) * 8 pages. Another type: every page of the file.
const std::vector<std::uint32_t>& JetTable::dataPages() {
    if (pagesKnown_)
        return dataPages_;
    JetFile::Handle& h = file_.handle();
    const unsigned char* map = def_->usage_map;
    const std::size_t size = def_->usage_map != nullptr ? def_->map_sz : 0;
    auto add = [&](std::uint64_t page) {
        if (page > 0 && page < h.pageCount)
            dataPages_.push_back(static_cast<std::uint32_t>(page));
    };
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
        const int fd = fileno(h.mdb->f->stream);
        for (std::size_t i = 0; 1 + i * 4 + 4 <= size; ++i) {
            const std::uint32_t mapPage = u32(map + 1 + i * 4);
            if (mapPage == 0)
                continue;
            if (mapPage >= h.pageCount ||
                ::pread(fd, bits.data(), h.pageSize,
                        static_cast<off_t>(mapPage) * static_cast<off_t>(h.pageSize)) !=
                    static_cast<ssize_t>(h.pageSize)) {
                damaged(file_.path(),
                        "the page map of table " + quoted(name_) + " lies outside the file");
            }
            for (std::size_t byte = 4; byte < h.pageSize; ++byte) {
                for (int bit = 0; bit < 8 && bits[byte] != 0; ++bit) {
                    if (bits[byte] & (1 << bit))
                        add(i * perMapPage + (byte - 4) * 8 + static_cast<std::size_t>(bit));
                }
            }
        }
    } else {
        for (std::uint32_t p = 1; p < h.pageCount; ++p) dataPages_.push_back(p);
    }
    pagesKnown_ = true;
    return dataPages_;
}

void JetTable::scan(const std::vector<std::size_t>& wanted,
                    const std::function<void(const RowRef&, const std::vector<Value>&)>& visit) {
    Decoder d{*this, file_.handle()};
    const auto pages = dataPages();
    std::vector<Decoder::Slice> slices;
    std::vector<Value> values(wanted.size());
    d.walkRows(pages, [&](const RowRef& ref, const RowSlot& data) {
        d.crack(data, ref.page, slices);
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            values[k] = d.value(columns_[wanted[k]], slices[wanted[k]], ref.page);
        }
        visit(ref, values);
        return true;
    });
}

std::vector<Value> JetTable::readRow(const RowRef& ref) {
    Decoder d{*this, file_.handle()};
    RowSlot slot;
    if (!d.loadPage(ref.page) || !d.isOwnDataPage(file_.handle().mdb->pg_buf) ||
        !rowSlot(file_.handle().mdb->pg_buf, file_.handle().pageSize, d.rco(), ref.row, slot)) {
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

bool JetTable::firstRow(RowRef& ref) {
    Decoder d{*this, file_.handle()};
    return d.walkRows(dataPages(), [&](const RowRef& found, const RowSlot&) {
        ref = found;
        return false;
    });
}

}  // namespace dbengine::jet
