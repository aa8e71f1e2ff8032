#include "sun.h"

#include <cmath>

#include "procerror.h"

namespace skv {

namespace {

// A store into a single-precision variable: NaN and infinities are runtime
// faults, and the value is rounded to a 32-bit float.
double store(double x) {
    return rt::single(rt::checkFinite(x));
}

}  // namespace

float singlePrecisionPi() {
    return static_cast<float>(4 * std::atan(1.0));
}

void sun(float pi, Dialogs& dialogs, float latitude, float longitude, rt::Int16 month,
         rt::Int16 day, rt::Int16 zoneOffset, rt::Int16& riseHour, rt::Int16& riseMinute,
         rt::Int16& setHour, rt::Int16& setMinute) {
    auto tail = procErrorTail(dialogs, "QXMAIN", "General", "sun");

    // Working values; a statement that fails leaves its variable as it was
    // (0 at the start), and the later statements use that.
    double rad = 0, deg = 0, latRad = 0, L = 0, C = 0, E = 0;
    double sinDecl = 0, cosDecl = 0, X = 0, A = 0, rise = 0, set = 0;
    rt::Int32 N = 0;
    const double piValue = pi;
    const double lat = latitude;
    const double lon = longitude;

    if (!tail.run([&] { rad = store(piValue / 180); }))
        return;
    if (!tail.run([&] { deg = store(rt::checkedDivide(1, rad)); }))
        return;
    if (!tail.run([&] { latRad = store(rad * lat); }))
        return;

    // Day of the year of a common year; the products are 16-bit, the
    // divisions floating-point.
    if (!tail.run([&] {
            const double n = std::floor(rt::mul16(275, month) / 9.0) -
                             2 * std::floor(rt::add16(month, 9) / 12.0) + day - 30;
            N = rt::toInt32(n);
        })) {
        return;
    }

    // Mean longitude at local noon, equation of centre, equation of time
    // (degrees), declination.
    if (!tail.run([&] { L = store((N + 0.5 - lon / 360) * 0.0172 + 4.8771); }))
        return;
    if (!tail.run([&] { C = store(0.03342 * std::sin(L + 1.345)); }))
        return;
    if (!tail.run([&] {
            const double trueLong = L + C;
            E = store(deg *
                      (std::atan(std::tan(trueLong)) - std::atan(0.9175 * std::tan(trueLong)) - C));
        })) {
        return;
    }
    if (!tail.run([&] { sinDecl = store(0.3978 * std::sin(L + C)); }))
        return;
    if (!tail.run([&] { cosDecl = store(std::sqrt(rt::checkFinite(1 - sinDecl * sinDecl))); })) {
        return;
    }
    if (!tail.run([&] {
            X = store(
                rt::checkedDivide(sinDecl * std::sin(latRad) + 0.0145, cosDecl * std::cos(latRad)));
        })) {
        return;
    }

    // Polar day or night: the sun never crosses the horizon and nothing is written.
    if (std::fabs(static_cast<float>(X)) > 1.0F)
        return;

    // Arcsine of X in degrees; |X| == 1 divides by zero.
    if (!tail.run(
            [&] { A = store(deg * std::atan(rt::checkedDivide(X, std::sqrt(1 - X * X)))); })) {
        return;
    }

    if (!tail.run([&] { rise = store(store(rt::sub16(6, zoneOffset)) - ((E + lon) + A) / 15); })) {
        return;
    }
    if (!tail.run([&] { riseHour = rt::floorToInt16(rise); }))
        return;
    if (!tail.run([&] { riseMinute = rt::floorToInt16((rise - riseHour) * 60); }))
        return;

    if (!tail.run([&] { set = store(store(rt::sub16(18, zoneOffset)) - ((E + lon) - A) / 15); })) {
        return;
    }
    if (!tail.run([&] { setHour = rt::floorToInt16(set); }))
        return;
    tail.run([&] { setMinute = rt::floorToInt16((set - setHour) * 60); });
}

}  // namespace skv
