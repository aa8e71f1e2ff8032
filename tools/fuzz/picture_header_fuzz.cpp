// libFuzzer entry point for the picture header check: the input is taken as
// a downloaded picture file. The check answers with a header or a problem,
// never a crash or a hang, and its problem is a plain sentence.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "skv/platform/common/picture/picture_format.h"
#include "skv/platform/common/picture/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const skv::PictureFormat sniffed = skv::sniffPictureFormat(bytes);

    const int fd = memfd_create("picture", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        const skv::PictureHeader header =
            skv::readPictureHeader("/proc/self/fd/" + std::to_string(fd));
        fuzz::require(header.format == sniffed, "the header check and the sniffer disagree");
        fuzz::requirePlainText(header.problem, "a picture problem holds a control character");
        if (header.problem.empty())
            fuzz::require(header.format != skv::PictureFormat::Unknown,
                          "an unknown format passed the check");
    }
    close(fd);
    return 0;
}
