# Whole-process measurements for the comparison tools: programs started one
# after the other in turns by a small C timer (tools/spawn_timer.c), each run's
# wall time, CPU time (user + system) and page faults taken from the kernel's
# accounting of the child. The timer spawns without file actions from a tiny
# process, so what it adds to a run is small against even a trivial program.
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def without_display(env=None):
    env = dict(os.environ if env is None else env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def delivered_zkvor(build, folder):
    """The program as it is delivered: the Release build in `build` installed
    stripped into a folder of its own (with StartUp.GRD and IMMZKS.TXT beside
    it, as a user runs it); its path."""
    if not os.path.exists(os.path.join(build, "zkvor")):
        sys.exit(f"no zkvor in {build}: build the delivery first (bash tools/build-delivery.sh)")
    delivery = os.path.join(folder, "delivery")
    subprocess.run(["cmake", "--install", build, "--strip", "--prefix", delivery], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(delivery, "zkvor")


def build_timer(folder):
    timer = os.path.join(folder, "spawn_timer")
    subprocess.run(["cc", "-O2", "-o", timer, os.path.join(HERE, "spawn_timer.c")], check=True)
    return timer


def alternate(programs, pairs, env, warmup=3, settle=False):
    """programs: name -> dict(argv, cwd, expect). Runs them in turns, pairs
    times (after a few unrecorded turns that fill the caches), all with env;
    returns name -> list of (wall, cpu, faults), one a turn. With settle each
    run starts, off the clock, once its folder's file system has written what
    the runs before left unwritten."""
    names = list(programs)
    with tempfile.TemporaryDirectory(prefix="zk_timer_") as folder:
        timer = build_timer(folder)
        results_file = os.path.join(folder, "runs.txt")
        command = [timer] + (["--settle"] if settle else []) + [results_file, str(pairs), str(warmup)]
        for i, name in enumerate(names):
            p = programs[name]
            if i:
                command.append("---")
            command += [os.path.abspath(p.get("cwd") or os.getcwd()), str(p.get("expect", 0))] + list(p["argv"])
        done = subprocess.run(command, env=env)
        with open(results_file) as f:
            lines = f.read().splitlines()
    errors = [l for l in lines if l.startswith("error:")]
    if done.returncode != 0 or errors:
        sys.exit(errors[0] if errors else f"the timer ended with status {done.returncode}")
    results = {name: [None] * pairs for name in names}
    for line in lines:
        turn, program, wall, cpu, faults = (int(x) for x in line.split())
        results[names[program]][turn] = (wall * 1e-9, cpu * 1e-9, faults)
    return results


def medians(runs):
    return tuple(statistics.median(r[i] for r in runs) for i in range(3))


def report(results, comparisons):
    """Medians of every program, then for each comparison (program, against,
    wall limit, fault limit; a limit may be None) the median of the per-turn
    ratios of wall time, CPU time and faults, beside the two programs' own
    medians, checked against the limits. True when every limit holds."""
    print(f"{'program':<28} {'wall ms':>9} {'cpu ms':>9} {'faults':>8}")
    for name, runs in results.items():
        w, c, f = medians(runs)
        print(f"{name:<28} {w * 1e3:9.2f} {c * 1e3:9.2f} {f:8.0f}")
    ok = True
    print()
    for name, against, wall_limit, fault_limit in comparisons:
        runs, ref = results[name], results[against]
        ratio = [statistics.median(r[i] / max(q[i], 1e-9) for r, q in zip(runs, ref)) for i in range(3)]
        mine, theirs = medians(runs), medians(ref)
        verdict = []
        if wall_limit is not None:
            good = ratio[0] <= wall_limit
            ok &= good
            verdict.append(f"wall {'within' if good else 'OVER'} {wall_limit}x")
        if fault_limit is not None:
            good = ratio[2] <= fault_limit
            ok &= good
            verdict.append(f"faults {'within' if good else 'OVER'} {fault_limit}x")
        print(f"{name} / {against}: wall {ratio[0]:.3f}x ({mine[0] * 1e3:.2f} / {theirs[0] * 1e3:.2f} ms), "
              f"cpu {ratio[1]:.3f}x ({mine[1] * 1e3:.2f} / {theirs[1] * 1e3:.2f} ms), "
              f"faults {ratio[2]:.2f}x ({mine[2]:.0f} / {theirs[2]:.0f})"
              + (f"  ({', '.join(verdict)})" if verdict else ""))
    return ok
