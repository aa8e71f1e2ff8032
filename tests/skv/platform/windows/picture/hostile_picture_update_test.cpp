// Hostile downloads through a whole update with the Windows picture
// services: the cases and checks every system shares.

#include <gtest/gtest.h>

#include "skv/platform/common/picture/hostile_update.h"
#include "skv/platform/windows/picture/com_scope.h"
#include "skv/platform/windows/picture/wic_picture_converter.h"
#include "wic_pictures.h"

namespace {

using namespace skvtest;

using WicHostileUpdate = HostileUpdateOf<skv::WicPictureConverter>;

TEST_P(WicHostileUpdate, OnlyACompletePictureWithinTheLimitBecomesTheWallpaper) {
    updateAndCheck();
}

std::vector<DownloadCase> downloadCases() {
    skv::ComScope com;
    WicPictureMaker maker(/*noisy=*/true);
    return hostileDownloads(maker);
}

INSTANTIATE_TEST_SUITE_P(Downloads, WicHostileUpdate, ::testing::ValuesIn(downloadCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
