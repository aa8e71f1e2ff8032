#!/usr/bin/env python3
"""The picture and the checks of home_view_e2e.sh.

make <file.ppm> <width> <height>: a grid of 10-pixel cells whose colour tells
  their position: red = 2 x column, green = 3 x row, blue = 128.
home <lat> <lon> <sat lon> <xWest> <yNorth> <xEast> <ySouth> <width> <height>:
  the home's pixel (column row) by the GOES-R fixed-grid formulas, worked out
  here independently of skv.
inspect <screen.rgb> <screen width> <home column> <home row> <x,y,w,h>...:
  checks each monitor's area of a root-window capture (and, for several,
  that their crops differ); prints one line per failed check, nothing when
  all pass.
"""
import math
import sys

CELL = 10


def make(path, width, height):
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height))
        row_bytes = bytearray()
        for y in range(height):
            row_bytes.clear()
            for x in range(width):
                row_bytes += bytes(((x // CELL) * 2 % 256, (y // CELL) * 3 % 256, 128))
            out.write(row_bytes)


def home(lat, lon, sat_lon, x_west, y_north, x_east, y_south, width, height):
    a, b, h = 6378137.0, 6356752.31414, 35786023.0
    big_h = h + a
    lat_r, dlon = math.radians(lat), math.radians(lon - sat_lon)
    phi_c = math.atan((b * b) / (a * a) * math.tan(lat_r))
    e2 = (a * a - b * b) / (a * a)
    r_c = b / math.sqrt(1 - e2 * math.cos(phi_c) ** 2)
    s_x = big_h - r_c * math.cos(phi_c) * math.cos(dlon)
    s_y = -r_c * math.cos(phi_c) * math.sin(dlon)
    s_z = r_c * math.sin(phi_c)
    x = math.asin(-s_y / math.sqrt(s_x * s_x + s_y * s_y + s_z * s_z))
    y = math.atan(s_z / s_x)
    column = (x - x_west) / (x_east - x_west) * width
    row = (y_north - y) / (y_north - y_south) * height
    print("%.3f %.3f" % (column, row))


def inspect(path, screen_width, area, home_column, home_row):
    """Checks one monitor's area (x0, y0, width, height) of a capture."""
    data = open(path, "rb").read()
    x0, y0, width, height = area
    problems = []

    def pixel(x, y):
        i = 3 * ((y0 + y) * screen_width + x0 + x)
        return data[i], data[i + 1], data[i + 2]

    def cell(x, y):
        r, g, b = pixel(x, y)
        if abs(b - 128) > 12:
            return None
        return round(r / 2), round(g / 3)

    # The marker: the bright yellow ring; its centre is the mean of its pixels.
    ring = [(x, y) for y in range(height) for x in range(width)
            if pixel(x, y)[0] > 230 and pixel(x, y)[1] > 230 and pixel(x, y)[2] < 40]
    if not ring:
        return ["no marker (a yellow ring) in the monitor at %d,%d" % (x0, y0)], 0
    mx = round(sum(p[0] for p in ring) / len(ring) - 0.5)
    my = round(sum(p[1] for p in ring) / len(ring) - 0.5)
    under = cell(mx, my)
    expected = (int(home_column // CELL), int(home_row // CELL))
    # Near a cell's border the neighbouring cell is as right.
    fx, fy = home_column % CELL / CELL, home_row % CELL / CELL
    tolerance = (0 if 0.15 < fx < 0.85 else 1, 0 if 0.15 < fy < 0.85 else 1)
    if under is None or abs(under[0] - expected[0]) > tolerance[0] or \
            abs(under[1] - expected[1]) > tolerance[1]:
        problems.append("the pixel under the marker at %d,%d shows cell %s, the home is in cell %s"
                        % (x0 + mx, y0 + my, under, expected))

    # The window has the monitor's shape when it is scaled alike both ways:
    # as many source pixels a screen pixel across as down, and no bars.
    x1, x2, y1, y2 = 4, width - 5, 4, height - 5
    left, right = cell(x1, height // 3), cell(x2, height // 3)
    top, bottom = cell(width // 2, y1), cell(width // 2, y2)
    across = 0
    if None in (left, right, top, bottom):
        problems.append("an edge of the monitor at %d,%d does not show the picture (black bars?)"
                        % (x0, y0))
    else:
        across = (right[0] - left[0]) * CELL / (x2 - x1)
        down = (bottom[1] - top[1]) * CELL / (y2 - y1)
        if down <= 0 or abs(across / down - 1) > 0.08:
            problems.append("%.3f source pixels a screen pixel across but %.3f down: the window "
                            "does not have the monitor's shape" % (across, down))

    # The caption: a shaded box in the bottom left corner.
    shaded = sum(1 for y in range(height - 40, height - 14) for x in range(14, 120)
                 if pixel(x, y)[2] < 90 or pixel(x, y) == (255, 255, 255))
    if shaded < 200:
        problems.append("no caption in the bottom left corner (%d shaded pixels)" % shaded)
    for y in range(0, height - 60, 37):
        for x in range(0, width, 41):
            if pixel(x, y)[2] < 90 and (abs(x - mx) > 12 or abs(y - my) > 12):
                problems.append("a shaded pixel at %d,%d outside the caption" % (x0 + x, y0 + y))
                return problems, across
    return problems, across


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif what == "home":
        home(*map(float, sys.argv[2:9]), int(sys.argv[9]), int(sys.argv[10]))
    elif what == "inspect":
        # inspect <screen.rgb> <screen width> <home column> <home row> <x,y,w,h>...
        scales = []
        for area in sys.argv[6:]:
            found, scale = inspect(sys.argv[2], int(sys.argv[3]), tuple(map(int, area.split(","))),
                                   float(sys.argv[4]), float(sys.argv[5]))
            for line in found:
                print(line)
            scales.append(scale)
        if len(scales) > 1 and min(scales) > 0 and max(scales) / min(scales) < 1.2:
            print("the monitors show the same crop (%s source pixels a screen pixel across)"
                  % ", ".join("%.3f" % s for s in scales))
