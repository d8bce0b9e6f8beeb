#!/usr/bin/env python3
# Writes the pickers' and menus' pixel-art sources (.px) from a few drawing rules, so the cells
# stay consistent: theme icons (32x32 per theme, day and night sheets), level icons (56x32 cells,
# day and night sheets, and the locked icon), the number strip (12x12 per digit, one row per
# theme colour), medals (8x8), world badges (10x10), the flag/axe figures (8x8), the achievement
# icons (32x32) and the custom-level entries' campaign badges (42x16) and stars (8x8).
# Run it from this folder after changing a rule; the .px files it writes are committed.
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# One legend for every picture: a character per master-palette colour.
LEGEND = {
    '.': 'transparent', 'k': 'black', 'c': 'charcoal', 'g': 'grey', 's': 'silver', 'm': 'mist', 'w': 'white',
    'R': 'red.dark', 'r': 'red.mid', 'q': 'red.light', 'O': 'orange.dark', 'o': 'orange.mid', 'p': 'orange.light',
    'B': 'brown.dark', 'b': 'brown.mid', 'n': 'brown.light', 'Y': 'yellow.dark', 'y': 'yellow.mid',
    'e': 'yellow.light', 'L': 'lime.dark', 'l': 'lime.mid', 'G': 'green.dark', 'h': 'green.mid', 'j': 'green.light',
    'T': 'teal.dark', 't': 'teal.mid', 'u': 'teal.light', 'C': 'cyan.light', 'x': 'cyan.pale',
    'S': 'sky.dark', 'v': 'sky.mid', 'z': 'sky.light', 'Z': 'sky.pale', 'D': 'blue.dark', 'a': 'blue.mid',
    'P': 'purple.dark', 'i': 'purple.mid', 'I': 'purple.light', 'K': 'pink.dark', 'f': 'pink.mid', 'F': 'pink.light',
}


class Pic:
    def __init__(self, w, h, fill='.'):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def frame(self, x, y, w, h, c):
        for xx in range(x, x + w):
            self.set(xx, y, c)
            self.set(xx, y + h - 1, c)
        for yy in range(y, y + h):
            self.set(x, yy, c)
            self.set(x + w - 1, yy, c)

    def save(self, name, comment):
        used = sorted({c for row in self.px for c in row})
        with open(os.path.join(HERE, name), 'w') as f:
            for line in comment.strip().splitlines():
                f.write('# ' + line + '\n')
            for c in used:
                f.write('key %s %s\n' % (c, LEGEND[c]))
            f.write('pixels\n')
            for row in self.px:
                f.write(''.join(row) + '\n')
            f.write('end\n')


# ----- Theme icons --------------------------------------------------------------------------
# Order of the cells, five per row; the world picker's THEME_RECTS follows it.
THEMES = ['Overworld', 'Underground', 'Desert', 'Snow', 'Jungle', 'Beach', 'Garden', 'Mountain', 'Skyland',
          'Autumn', 'Pipeland', 'Space', 'Volcano', 'Castle', 'Mystery']
# sky (day, night), ground, ground top, feature colour, shape
STYLE = {
    'Overworld': ('v', 'S', 'b', 'l', 'h', 'hills'),
    'Underground': ('c', 'k', 'D', 'a', 'z', 'bricks'),
    'Desert': ('z', 'S', 'n', 'e', 'o', 'dunes'),
    'Snow': ('Z', 'S', 'w', 'm', 'z', 'peaks'),
    'Jungle': ('u', 'T', 'B', 'h', 'G', 'trees'),
    'Beach': ('C', 'S', 'e', 'p', 'a', 'waves'),
    'Garden': ('z', 'S', 'b', 'j', 'F', 'flowers'),
    'Mountain': ('v', 'S', 'g', 's', 'c', 'peaks'),
    'Skyland': ('Z', 'D', 'w', 'm', 'z', 'clouds'),
    'Autumn': ('p', 'O', 'B', 'o', 'y', 'trees'),
    'Pipeland': ('v', 'S', 'b', 'l', 'h', 'pipes'),
    'Space': ('D', 'k', 'g', 's', 'e', 'stars'),
    'Volcano': ('R', 'k', 'c', 'g', 'o', 'peaks'),
    'Castle': ('c', 'k', 'g', 's', 'r', 'bricks'),
}

QMARK = ["01110", "10001", "00001", "00010", "00100", "00000", "00100"]


def draw_scene(p, ox, oy, w, h, sky, ground, top, feat, shape, seed):
    p.rect(ox, oy, w, h, sky)
    gy = oy + h * 3 // 4
    if shape == 'hills':
        for x in range(w):
            hh = int(5 + 4 * abs(((x + seed * 7) % 24) - 12) / 12.0)
            p.rect(ox + x, gy - 8 + hh, 1, 8 - hh + 1, feat)
    elif shape == 'dunes':
        for x in range(w):
            hh = abs(((x + seed * 5) % 20) - 10) // 3
            p.rect(ox + x, gy - 4 + hh, 1, 5 - hh, top)
    elif shape == 'peaks':
        for x in range(w):
            hh = abs(((x + seed * 9) % 18) - 9)
            p.rect(ox + x, gy - 10 + hh, 1, 10 - hh, feat)
            p.set(ox + x, gy - 10 + hh, 'w')
    elif shape == 'trees':
        for tx in range(3 + seed % 4, w - 3, 9):
            p.rect(ox + tx, gy - 5, 2, 5, 'B')
            p.rect(ox + tx - 2, gy - 10, 6, 5, feat)
    elif shape == 'waves':
        for x in range(w):
            if (x + seed) % 6 < 3:
                p.set(ox + x, gy - 1, feat)
    elif shape == 'flowers':
        for tx in range(2 + seed % 3, w - 2, 6):
            p.set(ox + tx, gy - 2, 'h')
            p.set(ox + tx, gy - 3, feat)
    elif shape == 'clouds':
        for tx in range(2 + seed % 5, w - 6, 12):
            p.rect(ox + tx, gy - 7, 7, 3, 'w')
            p.rect(ox + tx + 2, gy - 9, 3, 2, 'w')
    elif shape == 'pipes':
        for tx in range(4 + seed % 5, w - 5, 11):
            p.rect(ox + tx, gy - 8, 5, 8, feat)
            p.rect(ox + tx - 1, gy - 9, 7, 2, 'j')
    elif shape == 'stars':
        for i in range(w * h // 40):
            p.set(ox + (i * 37 + seed * 11) % w, oy + (i * 23 + seed * 3) % (h * 3 // 4), feat)
    elif shape == 'bricks':
        for yy in range(oy, gy, 4):
            for x in range(w):
                if yy + 3 < gy and ((x + (yy // 4) * 4 + seed) % 8 == 0):
                    p.rect(ox + x, yy, 1, 3, feat)
            p.rect(ox, yy + 3, w, 1, feat)
    p.rect(ox, gy, w, oy + h - gy, ground)
    p.rect(ox, gy, w, 1, top)


def theme_sheet(night):
    cols = 5
    p = Pic(32 * cols, 32 * ((len(THEMES) + cols - 1) // cols))
    for i, name in enumerate(THEMES):
        ox, oy = 32 * (i % cols), 32 * (i // cols)
        if name == 'Mystery':
            p.rect(ox, oy, 32, 32, 'k' if night else 'c')
            for r, row in enumerate(QMARK):
                for c, bit in enumerate(row):
                    if bit == '1':
                        p.rect(ox + 11 + 2 * c, oy + 8 + 2 * r, 2, 2, 'w')
        else:
            sky_day, sky_night, ground, top, feat, shape = STYLE[name]
            draw_scene(p, ox + 1, oy + 1, 30, 30, sky_night if night else sky_day, ground, top, feat, shape, i)
            if night:
                for s in range(5):
                    p.set(ox + 3 + (s * 13 + i * 3) % 26, oy + 3 + (s * 7) % 10, 'w')
        p.frame(ox, oy, 32, 32, 'k')
    return p


theme_sheet(False).save('DayThemeIcons.px', 'Theme icons by day, 32x32 cells, five per row in the order of THEME_RECTS.')
theme_sheet(True).save('NightThemeIcons.px', 'Theme icons by night, 32x32 cells, five per row in the order of THEME_RECTS.')

# ----- Level icons ----------------------------------------------------------------------------
# Rows are level kinds, columns their variants: 0 open ground, 1 underground, 2 athletic
# heights, 3 water, 4 castle, 5 snow, 6 desert, 7 sky and space.
ROW_STYLE = [
    ('v', 'S', 'b', 'l', 'h', 'hills'),
    ('c', 'k', 'D', 'a', 'z', 'bricks'),
    ('z', 'S', 'b', 'l', 'h', 'clouds'),
    ('a', 'D', 'e', 'u', 'C', 'waves'),
    ('c', 'k', 'g', 's', 'r', 'bricks'),
    ('Z', 'S', 'w', 'm', 'z', 'peaks'),
    ('z', 'S', 'n', 'e', 'o', 'dunes'),
    ('D', 'k', 'g', 's', 'e', 'stars'),
]
VARIANT_FEAT = ['h', 'j', 'y', 'o', 'I']


def level_sheet(night):
    p = Pic(56 * 5, 32 * 8)
    for row, (sd, sn, ground, top, feat, shape) in enumerate(ROW_STYLE):
        for col in range(5):
            ox, oy = 56 * col, 32 * row
            f = feat if col == 0 else VARIANT_FEAT[col]
            draw_scene(p, ox + 1, oy + 1, 54, 30, sn if night else sd, ground, top, f, shape, col * 3 + row)
            if night:
                for s in range(6):
                    p.set(ox + 3 + (s * 17 + col * 5) % 50, oy + 3 + (s * 5) % 9, 'w')
            p.frame(ox, oy, 56, 32, 'k')
    return p


level_sheet(False).save('level_icons/DayLevelIcons.px',
                        'Level icons by day, 56x32 cells: rows are level kinds, columns their variants.')
level_sheet(True).save('level_icons/NightLevelIcons.px',
                       'Level icons by night, 56x32 cells: rows are level kinds, columns their variants.')

lock = Pic(56, 32, 'c')
lock.frame(0, 0, 56, 32, 'k')
lock.frame(23, 6, 10, 10, 's')
lock.frame(24, 7, 8, 8, 's')
lock.rect(20, 14, 16, 12, 'y')
lock.frame(20, 14, 16, 12, 'Y')
lock.rect(27, 18, 2, 4, 'k')
lock.save('level_icons/LockedLevelIcon.px', 'A level not yet reached: a padlock on slate, one level icon in size.')

# ----- Number strip ---------------------------------------------------------------------------
FONT = {
    '1': ["010", "110", "010", "010", "111"], '2': ["111", "001", "111", "100", "111"],
    '3': ["111", "001", "011", "001", "111"], '4': ["101", "101", "111", "001", "001"],
    '5': ["111", "100", "111", "001", "111"], '6': ["111", "100", "111", "101", "111"],
    '7': ["111", "001", "010", "010", "010"], '8': ["111", "101", "111", "101", "111"],
    '9': ["111", "101", "111", "001", "111"], 'A': ["010", "101", "111", "101", "101"],
    'B': ["110", "101", "110", "101", "110"], 'C': ["011", "100", "100", "100", "011"],
    'D': ["110", "101", "101", "101", "110"],
}
# One row per theme of NUMBER_Y: Overworld, Underground, Castle, Snow, Space, Volcano.
ROW_COLOURS = [('w', 'k'), ('z', 'D'), ('s', 'c'), ('a', 'Z'), ('e', 'P'), ('p', 'R')]
strip = Pic(12 * 13, 12 * len(ROW_COLOURS))
for r, (ink, shade) in enumerate(ROW_COLOURS):
    for i, ch in enumerate('123456789ABCD'):
        for gy, bits in enumerate(FONT[ch]):
            for gx, bit in enumerate(bits):
                if bit == '1':
                    strip.rect(12 * i + 3 + 2 * gx + 1, 12 * r + 1 + 2 * gy + 1, 2, 2, shade)
        for gy, bits in enumerate(FONT[ch]):
            for gx, bit in enumerate(bits):
                if bit == '1':
                    strip.rect(12 * i + 3 + 2 * gx, 12 * r + 1 + 2 * gy, 2, 2, ink)
strip.save('NumberStrip.px', 'World and level numbers 1-9 then A-D, 12x12 each; one row per theme colour.')

# ----- Medals, badges, figures ----------------------------------------------------------------
MEDAL_INK = [('O', 'o'), ('g', 's'), ('Y', 'e')]  # bronze, silver, gold


def medal(p, ox, oy, size, dark, light):
    r = size / 2.0 - 0.5
    for y in range(size):
        for x in range(size):
            d = ((x - r) ** 2 + (y - r) ** 2) ** 0.5
            if d <= r + 0.3:
                p.set(ox + x, oy + y, dark if d > r - 1.2 else light)


medals = Pic(24, 16)
for k, (dark, light) in enumerate(MEDAL_INK):
    medal(medals, 8 * k, 0, 8, 'c', '.')
    medal(medals, 8 * k, 8, 8, dark, light)
medals.save('Medals.px', 'Medal icons 8x8: top row the empty outlines, bottom row bronze, silver, gold.')

# Rows of 10x10 cells: y 0 the eggs of levels 1-4; y 10 the outline then bronze, silver,
# gold; y 20 the outline then the ranks F, D, C, B, A, S, P; y 30 coin outline, coin, score
# outline, score, egg outline.
badges = Pic(80, 40)
for k, (dark, light) in enumerate([('G', 'j'), ('Y', 'e'), ('R', 'q'), ('D', 'z')]):
    medal(badges, 10 * k + 1, 0, 8, dark, light)
    badges.rect(10 * k + 4, 3, 2, 2, 'w')
medal(badges, 0, 10, 10, 'c', '.')
for k, (dark, light) in enumerate(MEDAL_INK):
    medal(badges, 10 + 10 * k, 10, 10, dark, light)
RANK_INK = [('c', 'g'), ('B', 'n'), ('L', 'l'), ('T', 'u'), ('D', 'z'), ('Y', 'e'), ('K', 'F')]
medal(badges, 0, 20, 10, 'c', '.')
for k, (dark, light) in enumerate(RANK_INK):
    medal(badges, 10 + 10 * k, 20, 10, dark, light)
    badges.rect(10 + 10 * k + 4, 24, 2, 2, 'w')
medal(badges, 0, 30, 10, 'c', '.')
medal(badges, 10, 30, 10, 'R', 'r')
badges.frame(20, 30, 10, 10, 'c')
badges.rect(30, 30, 10, 10, 'e')
badges.frame(30, 30, 10, 10, 'Y')
medal(badges, 40, 30, 10, 'c', '.')
badges.save('WorldBadges.px', 'World and level badges, 10x10 cells in four rows: eggs, medals, ranks, challenge.')

fig = Pic(16, 8)
fig.rect(1, 0, 1, 8, 's')
fig.rect(2, 0, 4, 3, 'h')
fig.rect(11, 1, 1, 7, 'b')
fig.rect(9, 0, 5, 3, 's')
fig.set(9, 0, '.')
fig.set(13, 0, '.')
fig.save('RunFigures.px', 'Figures of the best-time rows, 8x8: the flag of levels 1-3, the axe of level 4.')

# ----- Achievement icons ----------------------------------------------------------------------
# 32x32 cells, four columns and eight rows, in the cells of ICON_RECTS: one column per campaign
# (first, extra worlds, quest; the fourth column holds the night campaign and the odd ones),
# one row per kind of deed. Each icon is a framed tile in the column's colour with the deed's
# mark in the middle; the locked icon is a grey tile with a padlock.
GLYPHS = {
    'flag': ["1.......", "1111....", "11111...", "1111....", "1.......", "1.......", "1.......", "1......."],
    'coin': ["..1111..", ".111111.", "11.11.11", "11.11.11", "11.11.11", "11.11.11", ".111111.", "..1111.."],
    'ghost': ["..1111..", ".111111.", "11.11.11", "11111111", "11111111", "11111111", "11111111", "1.11.11."],
    'medal': ["11....11", ".11..11.", "..1111..", ".111111.", "11111111", "11111111", ".111111.", "..1111.."],
    'clock': ["..1111..", ".1..1.1.", "1...1..1", "1...111.", "1......1", "1......1", ".1....1.", "..1111.."],
    'bang': ["...11...", "...11...", "...11...", "...11...", "...11...", "........", "...11...", "...11..."],
    'nine': [".111111.", "11....11", "11....11", ".1111111", "......11", "......11", "11....11", ".111111."],
    'lock': ["..1111..", ".11..11.", ".1....1.", "11111111", "111..111", "111..111", "11111111", "11111111"],
    'crown': ["1..11..1", "11.11.11", "11111111", "11111111", ".111111.", ".111111.", "11111111", "11111111"],
}
COLUMN_INK = [('R', 'r'), ('D', 'a'), ('G', 'h'), ('P', 'i')]  # tile shade and tile colour
ROW_MARK = [('flag', 'w'), ('coin', 'e'), ('ghost', 'w'), ('ghost', 'e'), ('medal', 'o'), ('medal', 's'),
            ('medal', 'e'), ('clock', 'w')]
SPECIAL = {(3, 1): ('bang', 'e'), (3, 2): ('nine', 'e'), (3, 3): ('lock', 's'), (3, 4): ('crown', 'e')}


def icon_tile(p, cx, cy, shade, colour, glyph, ink):
    ox, oy = 32 * cx, 32 * cy
    p.rect(ox + 2, oy + 2, 28, 28, colour)
    p.frame(ox + 2, oy + 2, 28, 28, 'k')
    p.frame(ox + 3, oy + 3, 26, 26, shade)
    for gy, bits in enumerate(GLYPHS[glyph]):
        for gx, bit in enumerate(bits):
            if bit == '1':
                p.rect(ox + 8 + 2 * gx + 1, oy + 8 + 2 * gy + 1, 2, 2, 'k')
    for gy, bits in enumerate(GLYPHS[glyph]):
        for gx, bit in enumerate(bits):
            if bit == '1':
                p.rect(ox + 8 + 2 * gx, oy + 8 + 2 * gy, 2, 2, ink)


achievements = Pic(128, 256)
for row, (glyph, ink) in enumerate(ROW_MARK):
    for col in range(3):
        icon_tile(achievements, col, row, *COLUMN_INK[col], glyph, ink)
icon_tile(achievements, 3, 0, *COLUMN_INK[3], 'flag', 'w')
for (col, row), (glyph, ink) in SPECIAL.items():
    shade, colour = ('c', 'g') if glyph == 'lock' else COLUMN_INK[3]
    icon_tile(achievements, col, row, shade, colour, glyph, ink)
achievements.save('AchievementIcons.px', 'Achievement icons, 32x32 cells in the order of ICON_RECTS: a column per campaign,\n'
                  'a row per deed (clear, challenge, race, gold race, bronze, silver, gold, run); the fourth\n'
                  'column holds the night campaign, the prank, world 9, the locked icon and the completionist.')

# ----- Custom-level entries: campaign badges and stars ----------------------------------------
LETTERS = {
    'K': ["101", "101", "110", "101", "101"], 'T': ["111", "010", "010", "010", "010"],
    'R': ["110", "101", "110", "101", "101"], 'V': ["101", "101", "101", "101", "010"],
    'X': ["101", "101", "010", "101", "101"], 'Q': ["010", "101", "101", "110", "011"],
    '1': FONT['1'],
}
# 42x16 badges at x 0: y 0 the first campaign, y 16 the extra-worlds one, y 32 the quest.
campaign_badges = Pic(42, 48)
for k, (text, (shade, colour)) in enumerate([('KTR1', COLUMN_INK[0]), ('KTRVX', COLUMN_INK[1]),
                                            ('KTRQ', COLUMN_INK[2])]):
    oy = 16 * k
    campaign_badges.rect(1, oy + 2, 40, 12, colour)
    campaign_badges.frame(1, oy + 2, 40, 12, 'k')
    campaign_badges.frame(2, oy + 3, 38, 10, shade)
    left = (42 - (4 * len(text) - 1)) // 2
    for i, ch in enumerate(text):
        for gy, bits in enumerate(LETTERS[ch]):
            for gx, bit in enumerate(bits):
                if bit == '1':
                    campaign_badges.set(left + 4 * i + gx + 1, oy + 6 + gy + 1, 'k')
                    campaign_badges.set(left + 4 * i + gx, oy + 6 + gy, 'w')
campaign_badges.save('CampaignBadges.px', "Campaign badges of the custom levels, 42x16 at x 0: the first campaign's at y 0,\n"
                     "the extra-worlds one's at y 16, the quest's at y 32.")

STAR = ["...11...", "...11...", "11111111", ".111111.", "..1111..", ".111111.", ".11..11.", "11....11"]


def star(p, ox, fill, edge, half=False):
    for y, bits in enumerate(STAR):
        for x, bit in enumerate(bits):
            if bit != '1':
                continue
            outline = y in (0, 7) or x in (0, 7) or bits[x - 1] != '1' or bits[x + 1] != '1'
            p.set(ox + x, y, edge if outline else (fill if not half or x < 4 else 'c'))


# Difficulty stars, 8x8 at x 0, 8, 16, 24 (a look per difficulty, easy to hardest) and the empty
# star at x 32.
difficulty = Pic(40, 8)
for k, (edge, fill) in enumerate([('G', 'j'), ('Y', 'e'), ('O', 'p'), ('R', 'q')]):
    star(difficulty, 8 * k, fill, edge)
star(difficulty, 32, '.', 'g')
difficulty.save('DifficultyStars.px', 'Difficulty stars, 8x8: the looks of x 0, 8, 16, 24 (easy to hardest) and the empty star at x 32.')

# Rating stars, 8x8: full at x 0, half at x 8, empty at x 16.
rating = Pic(24, 8)
star(rating, 0, 'e', 'Y')
star(rating, 8, 'e', 'Y', half=True)
star(rating, 16, '.', 'g')
rating.save('RatingStars.px', 'Rating stars of the online levels, 8x8: full at x 0, half at x 8, empty at x 16.')
