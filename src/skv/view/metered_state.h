#pragma once
// Whether the connection is metered, and the pace of updates on a metered
// one: a catalogue picture at most once an hour unless the user chose
// otherwise. Pure logic; the adapter asks NetworkManager.

#include <cstdint>
#include <optional>

namespace skv::view {

enum class Metering {
    Unknown,  // no answer (no NetworkManager): nothing changes
    Unmetered,
    Metered,
};

// NetworkManager's Metered property: 1 (yes) and 3 (guessed yes) are
// metered, 2 and 4 (no, guessed no) are not, 0 and anything else unknown.
Metering meteringFromNetworkManager(std::uint32_t value);

inline constexpr std::uint32_t kMeteredSpacingMs = 60u * 60u * 1000u;

// Whether an hour has passed since the last picture, on the 32-bit tick
// counter (wrapping after 49 days; the difference stays right).
class MeteredSpacing {
  public:
    bool allows(std::uint32_t tickMs) const {
        return !last_ || static_cast<std::uint32_t>(tickMs - *last_) >= kMeteredSpacingMs;
    }
    void fetched(std::uint32_t tickMs) { last_ = tickMs; }

  private:
    std::optional<std::uint32_t> last_;
};

}  // namespace skv::view
