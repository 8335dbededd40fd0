import json, subprocess, sys
rows = [l.rstrip('\n').split('\t') for l in open('' + (sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].startswith('-') else 'answers-1.tsv') + '', encoding='utf-8')]
inp = ''.join(r[0] + '\t' + r[1] + '\n' for r in rows)
# empty answers: the batch line "script\t" is kept
out = subprocess.run([sys.argv[1], 'dictation', '--batch', '-'], input=inp.encode(), capture_output=True).stdout.decode().splitlines()
assert len(out) == len(rows), (len(out), len(rows))
inside = 0; words = agree = strict = 0
abbrev = {'correct':'c','equivalent':'e','near':'n','replaced':'r','missing':'m'}
for r, line in zip(rows, out):
    res = json.loads(line)
    lo, hi = int(r[2]), int(r[3])
    ok = lo <= res['score'] <= hi
    inside += ok
    marks = []; extras = 0
    for w in res['words']:
        if w['mark'] == 'extra':
            extras += len(w['typed'].split()); continue
        marks += [abbrev[w['mark']]] * len(w['script'].split())
    note = ''
    if r[4] != '-':
        teacher = r[4].split()
        if len(teacher) != len(marks):
            note = 'LEN %s vs %s' % (teacher, marks)
        for a, b in zip(teacher, marks):
            words += 1
            strict += a == b
            agree += (a == b) or (a in 'ce' and b in 'ce')
        words += int(r[5]); agree += min(int(r[5]), extras); strict += min(int(r[5]), extras)
        if marks != teacher or extras != int(r[5]):
            note += ' marks %s (teacher %s) extras %d (teacher %s)' % (' '.join(marks), r[4], extras, r[5])
    if not ok or (note and '-v' in sys.argv):
        print('%s %3d [%s-%s] %s | %s %s' % ('ok ' if ok else 'OUT', res['score'], lo, hi, r[0], r[1], note))
print('inside %d/%d; marks agree %d/%d (%.1f%%), strict %d (%.1f%%)' % (inside, len(rows), agree, words, 100.0*agree/words, strict, 100.0*strict/words))
