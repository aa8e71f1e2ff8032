#pragma once
// Host texts and where the redirection rules place them, for every system's
// tests of those rules.

#include "skv/platform/common/http/redirect_guard.h"

namespace skvtest {

struct HostTextCase {
    const char* host;
    skv::HostKind kind;
};

inline constexpr HostTextCase kHostTextCases[] = {
    {"127.0.0.1", skv::HostKind::ThisComputer},
    {"127.8.9.10", skv::HostKind::ThisComputer},
    {"127.1", skv::HostKind::ThisComputer},
    {"2130706433", skv::HostKind::ThisComputer},
    {"0x7f.0.0.1", skv::HostKind::ThisComputer},
    {"0177.0.0.1", skv::HostKind::ThisComputer},
    {"0.0.0.0", skv::HostKind::ThisComputer},
    {"0", skv::HostKind::ThisComputer},
    {"[::1]", skv::HostKind::ThisComputer},
    {"[::]", skv::HostKind::ThisComputer},
    {"[::ffff:127.0.0.1]", skv::HostKind::ThisComputer},
    {"[::ffff:7f00:1]", skv::HostKind::ThisComputer},
    {"[0:0:0:0:0:0:0:1]", skv::HostKind::ThisComputer},
    {"localhost", skv::HostKind::ThisComputer},
    {"LocalHost.", skv::HostKind::ThisComputer},
    {"admin.localhost", skv::HostKind::ThisComputer},
    {"192.0.2.7", skv::HostKind::Elsewhere},
    {"128.0.0.1", skv::HostKind::Elsewhere},
    {"[2001:db8::1]", skv::HostKind::Elsewhere},
    {"[::ffff:192.0.2.7]", skv::HostKind::Elsewhere},
    {"[fe80::1%25eth0]", skv::HostKind::Elsewhere},
    {"cdn.star.nesdis.noaa.gov", skv::HostKind::Name},
    {"notlocalhost", skv::HostKind::Name},
    {"localhost.example.org", skv::HostKind::Name},
    {"deadbeef", skv::HostKind::Name},
    // Not numbers a resolver reads: a part too large, too many parts, a
    // digit outside its base, more than 32 bits, two "::".
    {"127.0.0.256", skv::HostKind::Name},
    {"1.2.3.4.5", skv::HostKind::Name},
    {"08.0.0.1", skv::HostKind::Name},
    {"0x100000000", skv::HostKind::Name},
    {"[1::2::3]", skv::HostKind::Name},
};

}  // namespace skvtest
