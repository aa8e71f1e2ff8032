#include "checkdata.h"

#include <cerrno>
#include <cstdio>

#include "runtime/runtime_error.h"

namespace skv {

void checkdata(const std::string& locfile, MessageLog& log) {
    auto report = [&log](int err) {
        log.reporterror(rt::standardDescription(rt::fileErrorNumber(err)), "httpfile1", "general",
                        "checkdata");
    };
    std::FILE* file = std::fopen(locfile.c_str(), "rb");
    if (file == nullptr) {
        report(errno);
        return;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    const int err = errno;
    std::fclose(file);
    if (length < 0)
        report(err);
}

}  // namespace skv
