// For tests on POSIX: watches files or directories for being opened, by anyone,
// through any name, where the system lets this process watch them (inotify). A
// listing of a directory opens the directory itself, and reads it: watched for
// reads (IN_ACCESS), a directory tells its listings from the other opens of it,
// such as the one that syncs it.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorva {

class OpenWatch {
 public:
  // Watches what each of `paths` leads to for `events`: opens, or reads.
  explicit OpenWatch(const std::vector<std::string>& paths,
                     std::uint32_t events = IN_OPEN)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), events_(events) {
    for (const std::string& path : paths) {
      if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), events) < 0) {
        close(fd_);
        fd_ = -1;
      }
    }
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }

  // How many opens (or reads) of the watched files or directories themselves there
  // were since the last call (not of what a directory holds); nothing when they
  // cannot be watched here. Two with nothing else between them may be one event
  // (inotify merges them): to count each, call it after each step. The reads of
  // one listing are one event.
  std::optional<int> opens() {
    if (fd_ < 0) return std::nullopt;
    int found = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t count; (count = read(fd_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & events_) && event->len == 0) ++found;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return found;
  }

 private:
  int fd_;
  std::uint32_t events_;
};

}  // namespace zorva
