# Whole-process measurements for the comparison tools: programs started one
# after the other in turns, each run's wall time, CPU time (user + system) and
# page faults taken from the kernel's accounting of the child.
import os
import statistics
import sys
import time


def without_display(env=None):
    env = dict(os.environ if env is None else env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def run_once(argv, env, cwd=None, expect=(0,)):
    """One run: (wall seconds, cpu seconds, page faults)."""
    devnull = os.open(os.devnull, os.O_RDWR)
    saved = os.getcwd()
    try:
        if cwd:
            os.chdir(cwd)
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                           (os.POSIX_SPAWN_DUP2, devnull, 1),
                                           (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.chdir(saved)
        os.close(devnull)
    code = os.waitstatus_to_exitcode(status)
    if code not in expect:
        sys.exit(f"{' '.join(argv)} ended with status {code}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_minflt + usage.ru_majflt


def alternate(programs, pairs, warmup=3):
    """programs: name -> dict(argv, env, cwd, expect). Runs them in turns, pairs
    times (after a few unrecorded turns that fill the caches); returns name ->
    list of (wall, cpu, faults)."""
    results = {name: [] for name in programs}
    for turn in range(warmup + pairs):
        for name, p in programs.items():
            r = run_once(p["argv"], p["env"], p.get("cwd"), p.get("expect", (0,)))
            if turn >= warmup:
                results[name].append(r)
    return results


def medians(runs):
    return tuple(statistics.median(r[i] for r in runs) for i in range(3))


def report(results, comparisons):
    """Medians of every program, then for each comparison (program, against,
    wall limit, fault limit; a limit may be None) the median of the per-turn
    ratios of wall time, CPU time and faults, checked against the limits.
    True when every limit holds."""
    print(f"{'program':<28} {'wall ms':>9} {'cpu ms':>9} {'faults':>8}")
    for name, runs in results.items():
        w, c, f = medians(runs)
        print(f"{name:<28} {w * 1e3:9.2f} {c * 1e3:9.2f} {f:8.0f}")
    ok = True
    print()
    for name, against, wall_limit, fault_limit in comparisons:
        runs, ref = results[name], results[against]
        ratio = [statistics.median(r[i] / max(q[i], 1e-9) for r, q in zip(runs, ref)) for i in range(3)]
        verdict = []
        if wall_limit is not None:
            good = ratio[0] <= wall_limit
            ok &= good
            verdict.append(f"wall {'within' if good else 'OVER'} {wall_limit}x")
        if fault_limit is not None:
            good = ratio[2] <= fault_limit
            ok &= good
            verdict.append(f"faults {'within' if good else 'OVER'} {fault_limit}x")
        print(f"{name} / {against}: wall {ratio[0]:.3f}x, cpu {ratio[1]:.3f}x, faults {ratio[2]:.2f}x"
              + (f"  ({', '.join(verdict)})" if verdict else ""))
    return ok
