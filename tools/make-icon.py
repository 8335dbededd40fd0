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


def svg_path(points):
    """A smooth path through the points (Catmull-Rom turned into cubic Béziers)."""
    d = [f'M{points[0][0]:.0f} {points[0][1]:.1f}']
    for i in range(len(points) - 1):
        p0 = points[max(i - 1, 0)]
        p1, p2 = points[i], points[i + 1]
        p3 = points[min(i + 2, len(points) - 1)]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d.append(f'C{c1[0]:.1f} {c1[1]:.1f} {c2[0]:.1f} {c2[1]:.1f} {p2[0]:.0f} {p2[1]:.1f}')
    return ' '.join(d)


def write_svg(name):
    """The same picture as a scalable icon for the desktop (256 x 256 units):
    harmonic bands of a voice, its coral pitch contour and a quill."""
    left, right, bottom = 28, 228, 226

    def f0(x):  # the voice's pitch along the picture, in Hz
        return 150 + 60 * math.sin(0.6 + (x - left) / (right - left) * 5.0)

    xs = [left + i * (right - left) / 10 for i in range(11)]
    bands = []
    shades = ['#E8E8F0', '#C8C8D4', '#A8A8B8', '#8A8AA0', '#6C6C84', '#56566E']
    for h, shade in enumerate(shades, start=1):
        pts = [(x, bottom - 8 - h * f0(x) * 0.135) for x in xs]
        width = 11 - h
        bands.append(f'    <path d="{svg_path(pts)}" stroke="{shade}" stroke-width="{width}"/>')
    contour = [(x, 96 - (f0(x) - 150) * 0.55) for x in xs]
    shadow = [(x, y + 5) for x, y in contour]
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '  <title>Quillaby</title>',
        '  <defs>',
        '    <linearGradient id="ground" x1="0" y1="0" x2="0" y2="1">',
        '      <stop offset="0" stop-color="#26305A"/>',
        '      <stop offset="1" stop-color="#101830"/>',
        '    </linearGradient>',
        '  </defs>',
        '  <rect x="8" y="8" width="240" height="240" rx="40" fill="url(#ground)"/>',
        '  <g fill="none" stroke-linecap="round">',
        *bands,
        f'    <path d="{svg_path(shadow)}" stroke="#C05030" stroke-width="12"/>',
        f'    <path d="{svg_path(contour)}" stroke="#FF7F50" stroke-width="12"/>',
        '  </g>',
        '  <g transform="rotate(40 128 128)">',
        '    <path d="M128 20 C148 44 164 92 154 138 L141 133 L150 158'
        ' C145 171 137 178 128 182 C116 172 107 150 106 122 L115 115 L106 106'
        ' C106 70 114 44 128 20 Z" fill="#F0E0B0" stroke="#B09060" stroke-width="4"'
        ' stroke-linejoin="round"/>',
        '    <path d="M128 44 L128 226" stroke="#B09060" stroke-width="5" stroke-linecap="round"/>',
        '    <path d="M123 216 L128 244 L133 216 Z" fill="#101010"/>',
        '  </g>',
        '</svg>',
    ]
    open(name, 'w').write('\n'.join(out) + '\n')


write_svg('resources/quillaby.svg')
