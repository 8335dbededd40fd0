#!/usr/bin/env python3
"""Draws the program icon (32 x 32, 16 colours) as resources/sample.xpm:
a small spectrogram with harmonic bands, a coral pitch contour and a quill."""
import math

W = H = 32
palette = {
    ' ': 'None', '.': '#101830', 'a': '#2F2F4F', 'b': '#505068', 'c': '#7A7A90',
    'd': '#A8A8B8', 'e': '#D8D8E0', 'f': '#FFFFFF', 'g': '#FF7F50', 'h': '#C05030',
    'i': '#00FF7F', 'j': '#006400', 'k': '#F0E0B0', 'l': '#B09060', 'm': '#000000',
}
grid = [[' '] * W for _ in range(H)]

def inside(x, y):
    r = 4  # rounded corners
    cx = min(max(x, r), W - 1 - r)
    cy = min(max(y, r), H - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def pitch(x):
    return 150 + 60 * math.sin(x / 5.0)

for y in range(H):
    for x in range(W):
        if not inside(x, y):
            continue
        grid[y][x] = '.'
        if 3 <= x <= 28 and 5 <= y <= 28:
            f = (28 - y) * 40.0  # Hz per row, bottom is 0 Hz
            f0 = pitch(x)
            level = 0.0
            for h in range(1, 8):
                d = abs(f - h * f0) / 40.0
                level = max(level, math.exp(-d * d) * (1.0 - h * 0.1))
            shades = '.abcdef'
            grid[y][x] = shades[min(int(level * 6.5), 6)]

for x in range(3, 29):  # coral contour of the pitch, two pixels thick
    y = int(28 - pitch(x) / 40.0 * 1.0 - 12)
    for yy in (y, y + 1):
        if 0 <= yy < H and inside(x, yy):
            grid[yy][x] = 'g' if yy == y else 'h'

for i in range(14):  # the quill, from the lower left up to the right
    x, y = 6 + i, 26 - i
    grid[y][x] = 'k'
    if i > 4:
        grid[y - 1][x] = 'l'
        grid[y][x + 1] = 'l'
grid[27][5] = 'm'

used = sorted({c for row in grid for c in row})
assert len(used) <= 16, used
lines = ['/* XPM */', 'static const char* const sample_xpm[] = {',
         f'"{W} {H} {len(used)} 1",']
lines += [f'"{c} c {palette[c]}",' for c in used]
lines += [f'"{"".join(row)}",' for row in grid[:-1]]
lines.append(f'"{"".join(grid[-1])}"')
lines.append('};')
open('resources/sample.xpm', 'w').write('\n'.join(lines) + '\n')
