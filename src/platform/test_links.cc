#include "platform/test_links.h"

#include <errno.h>

#include <atomic>

namespace {

std::atomic<int> link_refused{0};

}  // namespace

namespace zorva::test_links {

bool available() {
#if defined(ZORVA_LINKS_WRAPPED)
  return true;
#else
  return false;
#endif
}

void refuse(int error_number) { link_refused = error_number; }

}  // namespace zorva::test_links

#if defined(ZORVA_LINKS_WRAPPED)
// What ld's --wrap=link makes of every call of link() in the program's own
// objects, zorva's among them; __real_link is the C library's.
extern "C" int __real_link(const char* from, const char* to);
extern "C" int __wrap_link(const char* from, const char* to) {
  if (const int refused = link_refused; refused != 0) {
    errno = refused;
    return -1;
  }
  return __real_link(from, to);
}
#endif
