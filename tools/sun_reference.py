#!/usr/bin/env python3
"""Reference sunrise and sunset times for the sun routine's test table.

Follows the routine's steps on its own, in plain Python, rounding every stored
working value to a 32-bit float with struct (the way a single-precision
variable holds it) and evaluating everything between two stores in double
precision. 16-bit integer steps are checked for range. Prints one C++ row per
case:

    {latitude, longitude, month, day, zoneOffset, written, riseHour, riseMinute,
     setHour, setMinute},

written is false when the sun does not both rise and set (the outputs are
then left alone, shown here as 0).

Usage: tools/sun_reference.py            (the built-in cases)
       tools/sun_reference.py LAT LON MONTH DAY OFFSET
"""

import math
import struct
import sys


def f32(x):
    """x rounded to the nearest 32-bit float, widened back to a double."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def i16(x):
    if not -32768 <= x <= 32767:
        raise OverflowError("16-bit overflow")
    return x


PI = f32(4 * math.atan(1))


class StepFailed(Exception):
    """A runtime error in a step; outputs holds what was written before it."""

    def __init__(self, step, outputs):
        super().__init__(step)
        self.step = step
        self.outputs = outputs


def sun(latitude, longitude, month, day, zone_offset):
    """(riseHour, riseMinute, setHour, setMinute), None on a polar day or night.

    Raises StepFailed at the first failing step, as the routine stops there
    when the error dialog is answered with Cancel."""
    out = {}
    try:
        return _sun(latitude, longitude, month, day, zone_offset, out)
    except (OverflowError, ZeroDivisionError, ValueError) as e:
        raise StepFailed(type(e).__name__, out) from e


def _sun(latitude, longitude, month, day, zone_offset, out):
    lat = f32(latitude)
    lon = f32(longitude)
    rad = f32(PI / 180)
    deg = f32(1 / rad)
    lat_rad = f32(rad * lat)
    n = math.floor(i16(275 * month) / 9) - 2 * math.floor(i16(month + 9) / 12) + day - 30
    mean_long = f32((n + 0.5 - lon / 360) * 0.0172 + 4.8771)
    centre = f32(0.03342 * math.sin(mean_long + 1.345))
    true_long = mean_long + centre
    eq_time = f32(deg * (math.atan(math.tan(true_long))
                         - math.atan(0.9175 * math.tan(true_long)) - centre))
    sin_decl = f32(0.3978 * math.sin(mean_long + centre))
    cos_decl = f32(math.sqrt(1 - sin_decl * sin_decl))
    x = f32((sin_decl * math.sin(lat_rad) + 0.0145) / (cos_decl * math.cos(lat_rad)))
    if abs(x) > 1:
        return None
    a = f32(deg * math.atan(x / math.sqrt(1 - x * x)))
    rise = f32(f32(i16(6 - zone_offset)) - ((eq_time + lon) + a) / 15)
    out["riseHour"] = i16(math.floor(rise))
    out["riseMinute"] = i16(math.floor((rise - out["riseHour"]) * 60))
    set_ = f32(f32(i16(18 - zone_offset)) - ((eq_time + lon) - a) / 15)
    out["setHour"] = i16(math.floor(set_))
    out["setMinute"] = i16(math.floor((set_ - out["setHour"]) * 60))
    return out["riseHour"], out["riseMinute"], out["setHour"], out["setMinute"]


# latitude, longitude, month, day, zoneOffset
CASES = [
    (27.95, -82.46, 3, 20, 4),       # Tampa, equinox, daylight time
    (40.71, -74.01, 1, 15, 5),       # New York, winter
    (40.71, -74.01, 7, 4, 4),        # New York, summer
    (47.61, -122.33, 6, 21, 7),      # Seattle, longest day
    (47.61, -122.33, 12, 21, 8),     # Seattle, shortest day
    (61.22, -149.90, 12, 21, 9),     # Anchorage, short winter day
    (64.84, -147.72, 6, 21, 8),      # Fairbanks, near the midnight sun
    (21.31, -157.86, 9, 1, 10),      # Honolulu
    (19.43, -99.13, 4, 10, 6),       # Mexico City
    (51.48, 0.0, 3, 21, 0),          # Greenwich, equinox
    (52.52, 13.40, 6, 21, -2),       # Berlin, summer time
    (52.52, 13.40, 12, 21, -1),      # Berlin, winter
    (59.33, 18.07, 11, 5, -1),       # Stockholm
    (0.0, 36.82, 3, 21, -3),         # equator, Nairobi's longitude
    (-1.29, 36.82, 9, 23, -3),       # Nairobi
    (-33.87, 151.21, 1, 1, -11),     # Sydney, southern summer
    (-33.87, 151.21, 6, 21, -10),    # Sydney, southern winter
    (-54.80, -68.30, 12, 21, 3),     # Ushuaia, southern summer
    (-34.60, -58.38, 8, 31, 3),      # Buenos Aires
    (35.68, 139.69, 2, 28, -9),      # Tokyo
    (28.61, 77.21, 10, 31, -5),      # New Delhi, half-hour zone rounded to 5
    (43.0, -130.0, 6, 1, 7),         # far west of its zone
    (10.0, 100.0, 5, 15, 5),         # wrong zone on purpose: times past midnight
    (30.0, -170.0, 12, 31, 5),       # far from its meridian: a late rise
    (0.0, 98.3, 3, 21, 0),           # a rise half an hour before midnight: -1:30
    (27.0, -82.0, 2, 29, 4),         # 29 February and 1 March share a day number
    (27.0, -82.0, 3, 1, 4),
    (69.65, 18.96, 5, 25, -2),       # Tromsø just before the midnight sun
    (-77.85, 166.67, 6, 21, -12),    # McMurdo, polar night
]


def row(case):
    lat, lon, month, day, offset = case
    r = sun(lat, lon, month, day, offset)
    if r is None:
        return "{%sF, %sF, %d, %d, %d, false, 0, 0, 0, 0}," % (
            _num(lat), _num(lon), month, day, offset)
    return "{%sF, %sF, %d, %d, %d, true, %d, %d, %d, %d}," % (
        (_num(lat), _num(lon), month, day, offset) + r)


def _num(x):
    text = repr(float(x))
    return text


def main(argv):
    if len(argv) == 6:
        lat, lon = float(argv[1]), float(argv[2])
        month, day, offset = int(argv[3]), int(argv[4]), int(argv[5])
        try:
            print(row((lat, lon, month, day, offset)))
        except StepFailed as e:
            print("fails with %s; written before: %s" % (e.step, e.outputs))
        return 0
    for case in CASES:
        print(row(case))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
