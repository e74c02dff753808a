#!/usr/bin/env python3
"""whole_process.py -- quorvane-xm against xmp and openmpt123 as whole programs

    bench/xm_throughput/whole_process.py QUORVANE_XM [--seconds S] [--repetitions N] [MODULE...]

Each program plays the first S seconds (120 unless given) of every module to
/dev/null at 44100 Hz, stereo, 16-bit, with linear interpolation: quorvane-xm
renders a WAV, xmp and openmpt123 write raw PCM. The time of a run is the CPU
time (user and system) of the whole process, start-up and loading included.
Each repetition runs the three programs one after the other on every module;
the ratios (the peer's time over ours) are printed per module and as the
geometric mean over the modules, each as the median and the range of the
repetitions. Modules default to the corpus that scripts/fetch-corpus.sh
fetches. Machines are shared and noisy: compare only figures of one run.
"""
import argparse
import glob
import math
import os
import resource
import statistics
import subprocess
import sys


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit(f"whole_process: {' '.join(command)} failed with {result.returncode}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def commands(tool, module, seconds):
    return {
        "ours": [tool, "render", module, "/dev/null", "--seconds", str(seconds)],
        "xmp": ["xmp", "--norc", "--nocmd", "--quiet", "--loop", "--time", str(seconds), "--frequency", "44100",
                "--interpolation", "linear", "--driver", "file", "--output-file", "/dev/null", module],
        "openmpt123": ["openmpt123", "--batch", "--quiet", "--stdout", "--samplerate", "44100", "--no-float",
                       "--filter", "2", "--stereo", "100", "--repeat", "-1", "--end-time", str(seconds), module],
    }


def spread(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("modules", nargs="*")
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_intermixed_args()
    modules = args.modules
    if not modules:
        corpus = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "quorvane", "corpus")
        modules = sorted(glob.glob(os.path.join(corpus, "*.xm")))
        if not modules:
            print(f"whole_process: no corpus in {corpus} (scripts/fetch-corpus.sh fetches it); skipped")
            return
    peers = ("xmp", "openmpt123")
    times = {m: {e: [] for e in ("ours",) + peers} for m in modules}
    for r in range(args.repetitions):
        for m in modules:
            # The peer and ours one after the other, so that a mood of the
            # machine falls on both.
            for engine, command in commands(args.tool, m, args.seconds).items():
                times[m][engine].append(cpu_seconds(command))
        print(f"repetition {r + 1} of {args.repetitions} done", file=sys.stderr)

    print(f"whole processes, {args.seconds:g} s of song each: CPU seconds (median) and the peer's time over ours,")
    print("median over the repetitions, range in brackets")
    print(f"{'module':28} {'ours':>7} {'xmp':>7} {'openmpt':>7} {'xmp/ours':>22} {'openmpt/ours':>22}")
    log_sums = {p: [0.0] * args.repetitions for p in peers}
    lowest = {p: [math.inf] * args.repetitions for p in peers}
    for m in modules:
        t = times[m]
        cells = []
        for p in peers:
            ratios = [t[p][r] / t["ours"][r] for r in range(args.repetitions)]
            for r, ratio in enumerate(ratios):
                log_sums[p][r] += math.log(ratio)
                lowest[p][r] = min(lowest[p][r], ratio)
            cells.append("%7.2fx [%5.2f-%5.2f]" % spread(ratios))
        print(f"{os.path.basename(m)[:-3]:28} {statistics.median(t['ours']):7.3f} {statistics.median(t['xmp']):7.3f} "
              f"{statistics.median(t['openmpt123']):7.3f} {cells[0]} {cells[1]}")
    means = {p: [math.exp(s / len(modules)) for s in log_sums[p]] for p in peers}
    print(f"{'geometric mean of the module ratios':52} " +
          " ".join("%7.2fx [%5.2f-%5.2f]" % spread(means[p]) for p in peers))
    print(f"{'lowest module ratio':52} " + " ".join("%7.2fx [%5.2f-%5.2f]" % spread(lowest[p]) for p in peers))
    print(f"{args.repetitions} repetitions of {len(modules)} modules; target: at least 4.5x xmp")


if __name__ == "__main__":
    main()
