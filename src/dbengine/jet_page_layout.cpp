#include "jet_page_layout.h"

namespace dbengine::jet {

PageLayout layoutOf(const JetPageFile& file) {
    PageLayout l;
    l.jet3 = file.jet3();
    l.codePage = file.header().codePage;
    if (l.jet3) {
        l.rowCountAt = 8;
        l.indexPrevAt = 8;
        l.indexNextAt = 12;
        l.indexTailAt = 16;
        l.indexPrefixAt = 20;
        l.indexMaskAt = 0x16;
        l.indexEntriesAt = 0xf8;
    }
    return l;
}

Page readPage(const JetPageFile& file, std::uint32_t n) {
    Page page(file.pageSize());
    file.readPage(n, page.data());
    return page;
}

}  // namespace dbengine::jet
