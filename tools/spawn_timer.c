/* Runs programs in turns and writes, for each run, its wall time, CPU time
 * (user + system) and page faults, as the kernel accounts them for the child.
 * It is small and C so that starting a child costs next to nothing: the
 * children inherit the timer's own descriptors (standard input, output and
 * error already sent to /dev/null), so no file actions and no fork of a large
 * process stand between the clock readings.
 *
 *   spawn_timer [--settle] RESULTS TURNS WARMUP  DIR STATUS PROGRAM [ARG...]  [--- DIR STATUS PROGRAM [ARG...]]...
 *
 * With --settle each run starts, off the clock, after its folder's file system
 * has written everything the runs before left unwritten (syncfs): otherwise a
 * program that syncs a file pays, in its journal commit, for the output the
 * program before it wrote.
 *
 * RESULTS gets one line a recorded run: "turn program wall_ns cpu_ns faults".
 * A program that ends with a status other than STATUS stops the timer with
 * status 3 and a line on RESULTS saying which. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct program {
  const char* dir;
  int status;
  char** argv;
};

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long tv_ns(struct timeval t) { return (long long)t.tv_sec * 1000000000LL + (long long)t.tv_usec * 1000LL; }

/* Writes out what the file system of dir holds unwritten; false on failure. */
static int settle(const char* dir) {
  const int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
  const int done = syncfs(fd) == 0;
  close(fd);
  return done;
}

int main(int argc, char** argv) {
  int settling = 0;
  if (argc > 1 && strcmp(argv[1], "--settle") == 0) {
    settling = 1;
    --argc;
    ++argv;
  }
  if (argc < 7) {
    fprintf(stderr, "usage: spawn_timer [--settle] RESULTS TURNS WARMUP DIR STATUS PROGRAM [ARG...] [--- ...]\n");
    return 2;
  }
  FILE* out = fopen(argv[1], "w");
  if (!out) {
    perror(argv[1]);
    return 2;
  }
  const int turns = atoi(argv[2]);
  const int warmup = atoi(argv[3]);

  struct program programs[16];
  int count = 0;
  for (int i = 4; i < argc && count < 16;) {
    if (argc - i < 3) {
      fprintf(stderr, "spawn_timer: a program needs DIR STATUS PROGRAM\n");
      return 2;
    }
    programs[count].dir = argv[i];
    programs[count].status = atoi(argv[i + 1]);
    programs[count].argv = &argv[i + 2];
    int end = i + 2;
    while (end < argc && strcmp(argv[end], "---") != 0) ++end;
    argv[end < argc ? end : argc] = NULL; /* argv[argc] is NULL already */
    ++count;
    i = end + 1;
  }

  /* The children write nowhere; the timer itself reports only into RESULTS. */
  const int devnull = open("/dev/null", O_RDWR);
  if (devnull < 0) {
    perror("/dev/null");
    return 2;
  }
  dup2(devnull, 0);
  dup2(devnull, 1);
  dup2(devnull, 2);
  close(devnull);

  for (int turn = 0; turn < warmup + turns; ++turn) {
    for (int p = 0; p < count; ++p) {
      if (chdir(programs[p].dir) != 0) {
        fprintf(out, "error: cannot enter %s\n", programs[p].dir);
        return 3;
      }
      if (settling && !settle(programs[p].dir)) {
        fprintf(out, "error: cannot sync the file system of %s\n", programs[p].dir);
        return 3;
      }
      const long long start = now_ns();
      pid_t pid;
      if (posix_spawn(&pid, programs[p].argv[0], NULL, NULL, programs[p].argv, environ) != 0) {
        fprintf(out, "error: cannot start %s\n", programs[p].argv[0]);
        return 3;
      }
      int status = 0;
      struct rusage usage;
      if (wait4(pid, &status, 0, &usage) != pid) {
        fprintf(out, "error: lost %s\n", programs[p].argv[0]);
        return 3;
      }
      const long long wall = now_ns() - start;
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (code != programs[p].status) {
        fprintf(out, "error: %s ended with status %d\n", programs[p].argv[0], code);
        return 3;
      }
      if (turn >= warmup)
        fprintf(out, "%d %d %lld %lld %ld\n", turn - warmup, p, wall, tv_ns(usage.ru_utime) + tv_ns(usage.ru_stime),
                usage.ru_minflt + usage.ru_majflt);
    }
  }
  return fclose(out) == 0 ? 0 : 2;
}
