#!/usr/bin/env python3
# history_seed.py -- writes the release history of issues 1 to 16
#
# QUORVANE's charts are all worked out from one record of releases: every
# issue's releases with their dates and points. The record of the issues
# before issue 17 was seeded once by this script and committed as
# content/pages/history.txt; from then on the file is the data, and each new
# issue appends its month to it (pagebuild writes next-history.txt). Run it
# again only to reseed the past:
#
#     python3 tools/pagebuild/history_seed.py content/pages/charts.txt > content/pages/history.txt
#
# The seed is fixed, so the same input gives the same file byte for byte.
import datetime
import random
import sys

SEED = 20250822

# Groups that release often, strongest first, and the rest of the scene.
REGULARS = [
    "Stratagem Circus", "Ferrocene", "Nullwave", "Bitter Orange", "Vox Pelagia",
    "Candlewick", "Quicksilver Union", "Hartwell", "Kelp Division", "Lumen Thief",
    "Smokehouse", "Orbweaver", "Cedar Fault", "Inkwell Foundry", "Copperfield Nine",
    "Damask", "Shale", "Northern Lattice", "Vesper", "Saltmarsh", "Velvet Static",
    "Fathom", "Eiderdown", "Aftertouch", "Radiolaria", "Wintergreen", "Lamplighters",
    "Rustbelt Choir", "Umbral Office", "Dusk Assembly", "Echo Harbour", "Juniper Array",
    "Kilnworks", "Mothlight", "Ashgrove Collective", "Halcyon Drift", "Glasswork",
    "Tessellate", "Brittle Star", "Oldgate", "Blue Hour", "Swallowtail",
]
TAIL = [
    "Marram", "Plover", "Gull Rock", "Hornbeam", "Firebreak", "Limestone", "Tallow",
    "Cobalt Hum", "Magnetite", "Ridgeback", "Fairweather", "Iron Lung", "Cassiopeia Club",
    "Plainsong", "Murmuration", "Kinescope", "Crosshatch", "Slipstream", "Feldspar",
    "Kestrel", "Cinnabar", "Sorrel", "Sextant", "Curfew", "Jackdaw", "Carrier Wave",
    "Beacon Street", "Rosin", "Basalt Rooms", "Garnet Hall", "Sandpiper", "Apiary",
    "Ice Station", "Gimlet", "Hinterland", "Longwave", "Dovetail", "Granary", "Driftglass",
    "Cartographers", "Meridian Club", "Greywater", "Gannet", "Spindrift", "Peat Bog",
    "Rainmaker", "Signal Hill", "Anvil Theory", "Keystone", "Ballast", "Mistral", "Pewter",
    "Oarweed", "Gossamer", "Field Recordings", "Frostwork", "Deadreckoning",
    "Flint Assembly", "Tinderbox", "Lodestar", "Bellwether", "Onyx Array", "Ardent",
    "Petrichor", "Isobar", "Nightjar", "Willow Bend", "Ember Lane", "Eelgrass", "Larkspur",
    "Albedo", "Equinox Unit", "Hailstone", "Pinewood", "Clockmakers", "Vantage",
    "Gatehouse", "Yarrow", "Overture", "Mosaic", "Foxglove", "Scrimshaw", "Crane Fly",
    "Reedbed", "Chalk Giants", "Jetsam", "Lacewing", "Polaris Crew", "Cairn", "Nettle",
    "Stonechat", "Indigo Tide", "Oxbow", "Undergrowth", "Morningside", "Quarry",
    "Hollow Oak", "Leadlight", "Thistle", "Heliograph", "Alder Signal", "Skylark",
    "Timberline", "Delta Nine", "Figment",
]
# groups of the current issue that must not appear in the month before it
AWAY_IN_NOVEMBER = {"Ashgrove Collective", "Mothlight", "Glasswork", "Halcyon Drift",
                    "Tessellate", "Brittle Star", "Fathom"}
# groups of the current issue that last released long ago
LONG_AWAY = {"Mothlight": 5, "Ashgrove Collective": 9, "Brittle Star": 11}

ADJECTIVES = ["Amber", "Silent", "Broken", "Hollow", "Velvet", "Copper", "Paper", "Lunar",
              "Salt", "Iron", "Quiet", "Crooked", "Second", "Northern", "Pale", "Burning",
              "Slow", "Glass", "Tidal", "Electric", "Winter", "Distant", "Little", "Folded"]
NOUNS = ["Engine", "Garden", "Signal", "Harbour", "Orchard", "Lantern", "Archive", "Weather",
         "Static", "Meridian", "Circuit", "Chorus", "Tideline", "Mirror", "Furnace", "Atlas",
         "Ledger", "Lattice", "Machine", "Parade", "Horizon", "Relay", "Cathedral", "Spiral"]
KINDS = ["", "", "", "", " (4k intro)", " (64k intro)", " (pixel graphics)", ", a music disk",
         " (tracked music)", ", a diskmag issue", " (ASCII art pack)"]

MONTH_GROUPS = [19, 21, 23, 24, 26] + [28] * 11  # groups in the monthly chart, issues 1..16


def read_current(path):
    """The current issue's groups and each group's monthly total (tenths)."""
    groups, current = {}, None
    for line in open(path, encoding="utf-8"):
        words = line.rstrip("\n").split(" ")
        if words[0] == "group":
            current = " ".join(words[1:])
            groups[current] = 0
        elif words[0] == "release" and current:
            groups[current] += round(float(words[2]) * 10)
    return groups


def months():
    year, month = 2025, 8
    for issue in range(1, 17):
        yield issue, year, month
        month += 1
        if month == 13:
            year, month = year + 1, 1


def title(rng, used):
    while True:
        text = rng.choice(ADJECTIVES) + " " + rng.choice(NOUNS) + rng.choice(KINDS)
        if text not in used:
            used.add(text)
            return text


def main():
    current = read_current(sys.argv[1])
    rng = random.Random(SEED)
    regulars = [g for g in REGULARS]
    everyone = regulars + TAIL
    assert len(set(everyone)) == len(everyone) == 147, len(set(everyone))
    strength = {g: 44 - i * 0.62 for i, g in enumerate(regulars)}
    for g in TAIL:
        strength[g] = rng.uniform(10, 26)
    activity = {g: 0.85 - i * 0.009 for i, g in enumerate(regulars)}
    for g in TAIL:
        activity[g] = 0.05
    unused_tail = TAIL[:]
    rng.shuffle(unused_tail)

    issues = []
    used_titles = set()
    previous = None  # the day the issue before came out
    for issue, year, month in months():
        slots = MONTH_GROUPS[issue - 1]
        picked = []
        for g in regulars:
            if issue == 16 and g in AWAY_IN_NOVEMBER:
                continue
            if g in LONG_AWAY and issue > LONG_AWAY[g]:
                continue
            if rng.random() < activity[g]:
                picked.append(g)
        # tail groups: a few new names every month until each has charted
        remaining = 16 - issue + 1
        fresh = max(3, -(-len(unused_tail) // remaining))
        rng.shuffle(picked)
        # a long-away group is seen in its last month before the break
        forced = [g for g, last in LONG_AWAY.items() if last == issue]
        picked = forced + [g for g in picked if g not in forced]
        picked = picked[: slots - fresh]
        while len(picked) < slots and unused_tail and fresh > 0:
            picked.append(unused_tail.pop())
            fresh -= 1
        while len(picked) < slots:
            g = rng.choice(TAIL)
            if g not in picked and g not in unused_tail:
                picked.append(g)
        scale = 0.62 + 0.38 * min(issue, 12) / 12  # the readership grows
        day = 22 if issue == 1 else rng.randint(20, 24)
        # the voting window: from the day after the issue before came out up
        # to the day of this one; the first issue counted its own month
        release_day = datetime.date(year, month, day)
        start = datetime.date(year, month, 1) if previous is None else previous + datetime.timedelta(days=1)
        span = (release_day - start).days
        releases = []
        for g in picked:
            party = month == 4
            count = min(6, max(1, int(rng.triangular(1, 5 if party else 4, 2)) + (1 if party else 0)))
            total = max(4.0, rng.gauss(strength[g], 7.0)) * scale
            shares = [rng.uniform(0.3, 1.0) for _ in range(count)]
            shares.sort(reverse=True)
            s = sum(shares)
            # a day of the window, spread from one draw of 1..28 per release
            dates = sorted(start + datetime.timedelta(days=round((rng.randint(1, 28) - 1) * span / 27))
                           for _ in range(count))
            for share, d in zip(shares, dates):
                points = max(1, round(total * share / s * 2)) * 5  # tenths, in half points
                releases.append([d, points, g, title(rng, used_titles)])
        releases.sort(key=lambda r: (r[0], r[2].lower()))
        assert all(start <= r[0] <= release_day for r in releases)
        issues.append((issue, year, month, day, releases))
        previous = release_day

    # the year 2026 comes down to December: Stratagem Circus lead after
    # November, Ferrocene's December takes the year by two and a half points
    def total(name, year):
        return sum(r[1] for (i, y, m, d, rs) in issues if y == year for r in rs if r[2] == name)

    lead_after_november = (current["Ferrocene"] - current["Stratagem Circus"]) - 25
    delta = total("Stratagem Circus", 2026) - total("Ferrocene", 2026) - lead_after_november
    # spread the difference over Ferrocene's releases of the year, half points each
    mine = [r for (i, y, m, d, rs) in issues if y == 2026 for r in rs if r[2] == "Ferrocene"]
    step = 5 if delta > 0 else -5
    k = 0
    while delta != 0:
        release = mine[k % len(mine)]
        if release[1] + step >= 5:
            release[1] += step
            delta -= step
        k += 1

    out = sys.stdout
    out.write("# The release history: every release of every issue before this one, with\n"
              "# the points it won. The charts of every page are worked out from this\n"
              "# file and charts.txt (the month of this issue).\n"
              "#\n"
              "#   issue N YYYY-MM-DD             an issue and its release date\n"
              "#   MM-DD POINTS GROUP | TITLE     one release that issue counted\n"
              "#\n"
              "# An issue counts the releases from the day after the issue before it came\n"
              "# out up to its own release day: a release of 27 December counts in the\n"
              "# January issue.\n"
              "#\n"
              "# Issues 1 to 16 were seeded by tools/pagebuild/history_seed.py; each new\n"
              "# issue appends its month (the build writes next-history.txt).\n")
    for (issue, year, month, day, releases) in issues:
        out.write(f"\nissue {issue} {year}-{month:02d}-{day:02d}\n")
        for date, points, group, text in releases:
            out.write(f"{date.month:02d}-{date.day:02d} {points // 10}.{points % 10} {group} | {text}\n")


if __name__ == "__main__":
    main()
