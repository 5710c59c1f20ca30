#!/usr/bin/env python3
"""Tables of the screen-seeing players from the reports player-tables.sh leaves in a folder.

   player-tables.py FOLDER FIRST LAST PLAYER... [--write-times content/areas]

Reads FOLDER/<player>-<level>.json; a level is stuck when the report has no completed run of it within
240 game seconds. With --write-times, each level the casual player finished gets its time as the
world-average time (time=) in the area files; other levels keep theirs.
"""
import json
import os
import re
import sys

PATIENCE = 240


def load(folder, player, level):
    path = os.path.join(folder, f"{player}-{level}.json")
    try:
        with open(path) as f:
            report = json.load(f)
    except (OSError, ValueError):
        return None
    done = [l for l in report.get("levels", []) if l.get("number") == level and l.get("completed")]
    phases = {}
    for p in report.get("bot", {}).get("phases", []):
        if p["level"] == level:
            phases.setdefault(p["kind"], []).append(p["seconds"])
    result = {"phases": phases, "stuck": not done or done[-1]["seconds"] > PATIENCE}
    if done:
        result.update(stars=done[-1]["stars"], match=done[-1]["match"], seconds=done[-1]["seconds"])
    return result


def phase_cell(times):
    return ", ".join(f"{t:.1f}" for t in times) if times else "–"


def table(folder, player, first, last):
    print(f"\n{player} player, Speed x1:\n")
    print("| level | stars | match | seconds | icing | smoothing | drop |")
    print("|---|---|---|---|---|---|---|")
    rows = {}
    for level in range(first, last + 1):
        r = load(folder, player, level)
        rows[level] = r
        if r is None:
            print(f"| {level} | no report | | | | | |")
            continue
        ph = r["phases"]
        cells = [phase_cell(ph.get(k)) for k in ("icing", "smoothing", "drop")]
        if r["stuck"]:
            print(f"| {level} | stuck | – | – | " + " | ".join(cells) + " |")
        else:
            print(f"| {level} | {r['stars']} | {100 * r['match']:.1f} % | {r['seconds']} | " + " | ".join(cells) + " |")
    return rows


def summary(all_rows, first, last):
    print("\n| player | stars | levels with 3 / 2 / 1 / 0 stars | stuck | lowest match | longest smoothing |")
    print("|---|---|---|---|---|---|")
    for player, rows in all_rows.items():
        done = {l: r for l, r in rows.items() if r and not r["stuck"]}
        counts = [sum(1 for r in done.values() if r["stars"] == s) for s in (3, 2, 1, 0)]
        stuck = [str(l) for l, r in rows.items() if not r or r["stuck"]]
        low = min(done.items(), key=lambda kv: kv[1]["match"], default=None)
        smooth = [t for r in rows.values() if r for t in r["phases"].get("smoothing", [])]
        print(f"| {player} | {sum(r['stars'] for r in done.values())} | {' / '.join(map(str, counts))} | "
              f"{', '.join(stuck) or 'none'} | "
              + (f"{100 * low[1]['match']:.1f} % (level {low[0]})" if low else "–") + " | "
              + (f"{max(smooth):.1f} s" if smooth else "–") + " |")


def write_times(areas, rows):
    """time=N on each level line the casual player finished."""
    for name in sorted(os.listdir(areas)):
        path = os.path.join(areas, name)
        with open(path) as f:
            lines = f.read().split("\n")
        if not name.endswith(".txt"):
            continue
        out, changed = [], False
        for line in lines:
            m = re.match(r"level (\d+) ", line)
            if m:
                r = rows.get(int(m.group(1)))
                if r and not r["stuck"]:
                    new = re.sub(r"time=\d+", f"time={r['seconds']}", line)
                    changed = changed or new != line
                    line = new
            out.append(line)
        if changed:
            with open(path, "w") as f:
                f.write("\n".join(out))
            print(f"world-average times written: {path}", file=sys.stderr)


def main(argv):
    write = None
    if "--write-times" in argv:
        i = argv.index("--write-times")
        write = argv[i + 1]
        argv = argv[:i] + argv[i + 2:]
    folder, first, last, players = argv[1], int(argv[2]), int(argv[3]), argv[4:]
    all_rows = {p: table(folder, p, first, last) for p in players}
    summary(all_rows, first, last)
    if write and "casual" in all_rows:
        write_times(write, all_rows["casual"])


if __name__ == "__main__":
    main(sys.argv)
