#include "skv/view/metered_state.h"

namespace skv::view {

Metering meteringFromNetworkManager(std::uint32_t value) {
    switch (value) {
        case 1:
        case 3:
            return Metering::Metered;
        case 2:
        case 4:
            return Metering::Unmetered;
        default:
            return Metering::Unknown;
    }
}

}  // namespace skv::view
