#!/usr/bin/env python3
# Draws the console's own toolbar and pane pictures as XPM files, one per resource number:
# the main toolbar's commands (24 x 24), the chassis-view pane (32 x 32), the splash window
# (400 x 240), and the wizards' side picture (120 x 240) and logo (121 x 24). Run it in this
# folder after changing a picture; the XPM files it writes are what res.qrc lists.

PALETTE = {
    ' ': 'None', 'k': '#000000', 'K': '#404040', 's': '#808080', 'S': '#C8C8C8', 'w': '#FFFFFF',
    'y': '#F2C84B', 'Y': '#C8961E', 'r': '#D02020', 'g': '#30C030', 'b': '#2F5FBF', 'B': '#9DB8E6',
    'o': '#E07020', 'p': '#F0A0A0', 'n': '#A0703C', 'G': '#2E7D32', 'd': '#D4AF37', 'f': '#F0C8A0',
}


class Canvas:
    def __init__(self, size, height=None):
        self.n = size
        self.h = height or size
        self.px = [[' '] * size for _ in range(self.h)]

    def dot(self, x, y, c):
        if 0 <= x < self.n and 0 <= y < self.h:
            self.px[y][x] = c

    def box(self, x0, y0, x1, y1, fill, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                self.dot(x, y, edge if (edge and border) else fill)

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for i in range(width):
                for j in range(width):
                    self.dot(x0 + i - width // 2, y0 + j - width // 2, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(min(ys), max(ys) + 1):
            for x in range(self.n):
                if inside(points, x + 0.5, y + 0.5):
                    self.dot(x, y, c)

    def disc(self, cx, cy, r, c, inner=-1.0, where=lambda x, y: True):
        for y in range(max(0, int(cy - r) - 1), min(self.h, int(cy + r) + 2)):
            for x in range(max(0, int(cx - r) - 1), min(self.n, int(cx + r) + 2)):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if inner < d <= r and where(x + 0.5 - cx, y + 0.5 - cy):
                    self.dot(x, y, c)

    def xpm(self, name):
        used = sorted({c for row in self.px for c in row})
        out = ['/* XPM */', 'static const char *%s[] = {' % name,
               '"%d %d %d 1",' % (self.n, self.h, len(used))]
        out += ['"%s c %s",' % (c, PALETTE[c]) for c in used]
        out += ['"%s",' % ''.join(row) for row in self.px]
        out[-1] = out[-1].rstrip(',')
        return '\n'.join(out + ['};', ''])


def inside(points, x, y):
    hit = False
    for i in range(len(points)):
        (x0, y0), (x1, y1) = points[i], points[i - 1]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def folder(c, open_):
    c.box(1, 6, 20, 20, 'Y', 'k')
    c.box(1, 4, 8, 6, 'Y', 'k')
    if open_:
        c.polygon([(5, 10), (23, 10), (19, 21), (1, 21)], 'k')
        c.polygon([(6, 11), (21, 11), (18, 20), (2, 20)], 'y')
    else:
        c.box(2, 9, 19, 19, 'y')
        c.line(2, 8, 19, 8, 'w')


def chassis(c, x0, y0, x1, y1, slots):
    c.box(x0, y0, x1, y1, 'S', 'k')
    step = (y1 - y0 - 1) // slots
    for i in range(slots):
        y = y0 + 1 + i * step + step // 2
        c.line(x0 + 2, y, x1 - 4, y, 'K')
        c.dot(x1 - 2, y, 'g')


def pencil(c, x, y, n):
    # Point at (x, y), running up to the right.
    c.line(x + 2, y - 2, x + n, y - n, 'k', 4)
    c.line(x + 2, y - 2, x + n - 3, y - n + 3, 'o', 2)
    c.line(x + n - 2, y - n + 2, x + n - 1, y - n + 1, 'p', 2)
    c.line(x, y, x + 2, y - 2, 'n', 2)
    c.dot(x, y, 'k')


def open_view():
    c = Canvas(24)
    folder(c, True)
    chassis(c, 9, 1, 19, 9, 2)
    return c


def close_view():
    c = Canvas(24)
    folder(c, False)
    c.line(13, 12, 21, 20, 'r', 3)
    c.line(21, 12, 13, 20, 'r', 3)
    return c


def download():
    c = Canvas(24)
    c.box(3, 15, 20, 21, 'G', 'k')
    for x in range(5, 20, 3):
        c.line(x, 22, x, 23, 'd')
    c.box(8, 17, 15, 19, 'K')
    c.box(9, 1, 14, 8, 'b', 'k')
    c.polygon([(4, 8), (20, 8), (12, 15)], 'k')
    c.polygon([(6, 9), (18, 9), (12, 14)], 'b')
    c.line(10, 9, 13, 9, 'b')
    return c


def reboot():
    c = Canvas(24)
    # A ring open at the top right, its arrow head pointing round.
    c.disc(12, 13, 9.5, 'k', 6.0, lambda x, y: not (x > 0 and y < 0 and x > -y * 0.3))
    c.disc(12, 13, 8.5, 'r', 7.0, lambda x, y: not (x > 0 and y < 0 and x > -y * 0.3))
    c.polygon([(11, 0), (19, 5), (11, 10)], 'k')
    c.polygon([(12, 2), (17, 5), (12, 8)], 'r')
    return c


def chassis_editor():
    c = Canvas(24)
    chassis(c, 1, 2, 18, 17, 3)
    pencil(c, 10, 22, 12)
    return c


def file_editor():
    c = Canvas(24)
    c.polygon([(3, 1), (14, 1), (19, 6), (19, 22), (3, 22)], 'k')
    c.polygon([(4, 2), (14, 2), (18, 6), (18, 21), (4, 21)], 'w')
    c.line(14, 2, 14, 6, 'k')
    c.line(14, 6, 18, 6, 'k')
    for y in (8, 11, 14):
        c.line(6, y, 15, y, 's')
    pencil(c, 11, 22, 11)
    return c


def customer():
    c = Canvas(24)
    c.disc(12, 20.5, 10, 'k', where=lambda x, y: y < 3)
    c.disc(12, 20.5, 9, 'b', where=lambda x, y: y < 2.5)
    c.box(2, 21, 21, 22, 'k')
    c.disc(12, 7.5, 5.5, 'k')
    c.disc(12, 7.5, 4.5, 'f')
    c.line(12, 14, 12, 21, 'B')
    return c


def pane():
    c = Canvas(32)
    c.box(3, 1, 28, 26, 'S', 'k')
    for i, y in enumerate((4, 11, 18)):
        c.box(5, y, 26, y + 5, 'K', 'k')
        c.line(7, y + 2, 19, y + 2, 's')
        c.dot(23, y + 2, 'g' if i < 2 else 'r')
        c.dot(24, y + 2, 'g' if i < 2 else 'r')
    c.box(6, 27, 8, 29, 'K')
    c.box(23, 27, 25, 29, 'K')
    c.line(16, 26, 16, 30, 'b', 2)
    c.line(16, 30, 31, 30, 'b', 2)
    return c


def rack(c, x0, y0, x1, y1, shelves):
    """A headend rack: shelves of cards, each with its lamps."""
    c.box(x0, y0, x1, y1, 'K', 'k')
    step = (y1 - y0 - 4) // shelves
    for i in range(shelves):
        top = y0 + 3 + i * step
        c.box(x0 + 3, top, x1 - 3, top + step - 3, 's', 'k')
        for x in range(x0 + 6, x1 - 6, 6):
            c.box(x, top + 2, x + 3, top + step - 5, 'S', 'k')
            c.dot(x + 1, top + 3, 'g' if (x + i) % 4 else 'y')


def splash():
    c = Canvas(400, 240)
    c.box(0, 0, 399, 239, 'B', 'b')
    c.box(0, 180, 399, 239, 'b')
    rack(c, 30, 30, 130, 210, 5)
    # The cable plant: a trunk from the rack to three nodes, each with its homes.
    c.line(130, 120, 370, 120, 'k', 3)
    for x in (200, 270, 340):
        c.line(x, 120, x, 160, 'k', 2)
        c.disc(x, 120, 6, 'o')
        for dx in (-18, 0, 18):
            hx = x + dx
            c.line(x, 160, hx, 175, 'k')
            c.polygon([(hx - 7, 182), (hx, 174), (hx + 7, 182)], 'r')
            c.box(hx - 6, 182, hx + 6, 192, 'w', 'k')
            c.box(hx - 1, 187, hx + 1, 192, 'n')
    # Signal waves above the trunk.
    for i, x in enumerate(range(150, 360, 30)):
        c.line(x, 100, x + 15, 90, 'w', 2)
        c.line(x + 15, 90, x + 30, 100, 'w', 2)
    c.box(150, 30, 370, 60, 'w', 'k')
    for i, x in enumerate(range(160, 360, 22)):
        c.box(x, 38, x + 14, 52, 'G' if i % 2 else 'b')
    return c


def side():
    c = Canvas(120, 240)
    c.box(0, 0, 119, 239, 'B')
    rack(c, 15, 20, 105, 160, 4)
    c.line(60, 160, 60, 200, 'k', 3)
    c.disc(60, 205, 8, 'o')
    for x in (25, 60, 95):
        c.line(60, 205, x, 225, 'k', 2)
        c.disc(x, 226, 5, 'g')
    return c


def logo():
    c = Canvas(121, 24)
    for i, x in enumerate(range(2, 119, 9)):
        height = 4 + (i * 7) % 16
        c.box(x, 22 - height, x + 5, 22, 'b' if i % 3 else 'g', 'k')
    c.line(0, 23, 120, 23, 'k')
    return c


PICTURES = {
    32812: open_view, 32813: close_view, 32824: download, 32826: reboot,
    40189: chassis_editor, 40199: file_editor, 40208: customer, 10077: pane,
    350: splash, 494: side, 493: logo,
}

if __name__ == '__main__':
    for number, draw in PICTURES.items():
        with open('%d.xpm' % number, 'w') as f:
            f.write(draw().xpm('picture_%d' % number))
