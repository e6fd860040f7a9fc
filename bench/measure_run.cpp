// measure_run: runs a command and prints its wall time, peak resident memory and exit status.
//
// Usage: measure_run [-C DIR] [-i INPUT] [-o OUTPUT] -- COMMAND [ARG...]
// Prints "SECONDS KILOBYTES STATUS" on one line of standard output once the
// command has ended. The command starts in DIR, with standard input from
// INPUT and standard output to OUTPUT (created or emptied) when given.
// KILOBYTES is the command's ru_maxrss from wait4(). The peak counts what
// the forked child held before exec, so this tool is linked without a shared
// C++ library and touches little memory, keeping that floor well below any
// real program's. The command runs without address-space randomization:
// with it, where the libraries land changes the peak by some 100 KB from run
// to run; without it, the peak repeats to a few pages.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int usage() {
  std::fputs("usage: measure_run [-C DIR] [-i INPUT] [-o OUTPUT] -- COMMAND [ARG...]\n", stderr);
  return 2;
}

double now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// In the child: reports a failed step and leaves without running atexit handlers.
[[noreturn]] void child_fail(const char* what, const char* name) {
  std::fprintf(stderr, "measure_run: %s %s: %s\n", what, name, std::strerror(errno));
  ::_exit(127);
}

void redirect(const char* name, int flags, int target) {
  const int fd = ::open(name, flags, 0644);
  if (fd < 0) child_fail("cannot open", name);
  if (::dup2(fd, target) < 0) child_fail("cannot redirect to", name);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  const char* input = nullptr;
  const char* output = nullptr;
  int arg = 1;
  for (; arg < argc; ++arg) {
    if (std::strcmp(argv[arg], "--") == 0) {
      ++arg;
      break;
    }
    if (arg + 1 >= argc) return usage();
    if (std::strcmp(argv[arg], "-C") == 0) {
      dir = argv[++arg];
    } else if (std::strcmp(argv[arg], "-i") == 0) {
      input = argv[++arg];
    } else if (std::strcmp(argv[arg], "-o") == 0) {
      output = argv[++arg];
    } else {
      return usage();
    }
  }
  if (arg >= argc) return usage();

  // The output file is opened in the child, after the clock starts, so that
  // emptying an old file is timed as it is for a program that opens its own.
  const double start = now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("measure_run: fork");
    return 1;
  }
  if (child == 0) {
    const int persona = ::personality(0xffffffff);
    if (persona == -1 || ::personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE) == -1) {
      std::fputs("measure_run: cannot turn address-space randomization off; peaks will vary\n", stderr);
    }
    if (dir != nullptr && ::chdir(dir) != 0) child_fail("cannot enter", dir);
    if (input != nullptr) redirect(input, O_RDONLY, STDIN_FILENO);
    if (output != nullptr) redirect(output, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    ::execvp(argv[arg], argv + arg);
    child_fail("cannot run", argv[arg]);
  }

  int status = 0;
  rusage usage_of_child{};
  while (::wait4(child, &status, 0, &usage_of_child) < 0) {
    if (errno != EINTR) {
      std::perror("measure_run: wait4");
      return 1;
    }
  }
  const double seconds = now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d\n", seconds, usage_of_child.ru_maxrss, code);
  return 0;
}
