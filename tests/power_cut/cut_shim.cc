// Preloaded into the real zorva binary by .ci/power-cut: stops the process dead, as
// a power cut stops the machine, just before its N-th change to a file: a write, a
// sync, a rename, a link, a new directory, an unlink or a truncation. The kernel
// then holds what the run had done up to there, the disk only what the kernel
// wrote out of it.
//
//   ZORVA_CUT_AT=N       the change before which the process is killed (from 1);
//                        unset, the run goes on to its end
//   ZORVA_CUT_TRACE=PATH each change counted is appended to PATH, one line each
//   ZORVA_CUT_CLOCK=S    the real-time clock stands at S seconds after 1970
//
// Only changes to files count: standard input, output and error are left out.
// SIGKILL stops the process before the change, with no exit handler and no
// buffer flushed, so nothing of the run happens after it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long cut_at = -1;  // ZORVA_CUT_AT, or -1
long changes = 0;  // counted so far
const char* trace = nullptr;
bool clock_fixed = false;
time_t fixed_seconds = 0;

__attribute__((constructor)) void read_settings() {
  if (const char* at = std::getenv("ZORVA_CUT_AT"))
    cut_at = std::strtol(at, nullptr, 10);
  trace = std::getenv("ZORVA_CUT_TRACE");
  if (const char* clock = std::getenv("ZORVA_CUT_CLOCK")) {
    clock_fixed = true;
    fixed_seconds = static_cast<time_t>(std::strtoll(clock, nullptr, 10));
  }
}

// The next definition of `name` after this library's: the C library's.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// What file descriptor `fd` names, for the trace.
void name_of(int fd, char* name, std::size_t size) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, name, size - 1);
  name[length < 0 ? 0 : length] = '\0';
}

// Counts one change, `what` on `first` (and `second`); kills the process instead
// when it is the one to stop before.
void change(const char* what, const char* first, const char* second = "") {
  ++changes;
  if (trace != nullptr) {
    if (FILE* out = std::fopen(trace, "a")) {
      std::fprintf(out, "%ld %s %s%s%s\n", changes, what, first, *second ? " " : "",
                   second);
      std::fclose(out);
    }
  }
  if (changes == cut_at) raise(SIGKILL);
}

void change_to(const char* what, int fd) {
  char name[4096];
  name_of(fd, name, sizeof name);
  change(what, name);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2) change_to("write", fd);
  return real(fd, bytes, count);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
  static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  if (fd > 2) change_to("write", fd);
  return real(fd, pieces, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (fd > 2) change_to("write", fd);
  return real(fd, bytes, count, offset);
}

ssize_t copy_file_range(int from, off_t* from_offset, int to, off_t* to_offset,
                        size_t length, unsigned flags) {
  static auto real =
      next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
  change_to("write", to);
  return real(from, from_offset, to, to_offset, length, flags);
}

int fdatasync(int fd) {
  static auto real = next<int (*)(int)>("fdatasync");
  change_to("sync", fd);
  return real(fd);
}

int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  change_to("sync", fd);
  return real(fd);
}

int ftruncate(int fd, off_t length) {
  static auto real = next<int (*)(int, off_t)>("ftruncate");
  change_to("truncate", fd);
  return real(fd, length);
}

int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  change("rename", from, to);
  return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  change("rename", from, to);
  return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to,
              unsigned flags) {
  static auto real =
      next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  change("rename", from, to);
  return real(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("link");
  change("link", from, to);
  return real(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  change("link", from, to);
  return real(from_dir, from, to_dir, to, flags);
}

int mkdir(const char* path, mode_t mode) {
  static auto real = next<int (*)(const char*, mode_t)>("mkdir");
  change("mkdir", path);
  return real(path, mode);
}

int unlink(const char* path) {
  static auto real = next<int (*)(const char*)>("unlink");
  change("unlink", path);
  return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
  static auto real = next<int (*)(int, const char*, int)>("unlinkat");
  change("unlink", path);
  return real(dir, path, flags);
}

int clock_gettime(clockid_t clock, struct timespec* instant) {
  static auto real = next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
  if (clock_fixed && clock == CLOCK_REALTIME) {
    instant->tv_sec = fixed_seconds;
    instant->tv_nsec = 0;
    return 0;
  }
  return real(clock, instant);
}

}  // extern "C"
