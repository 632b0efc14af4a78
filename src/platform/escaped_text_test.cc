#include "platform/escaped_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

namespace zorva {
namespace {

// Makes the calling thread read characters by the locale `name` while it lives.
class ThreadLocale {
 public:
  explicit ThreadLocale(const char* name)
      : locale_(newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) {
    if (locale_ != static_cast<locale_t>(0)) previous_ = uselocale(locale_);
  }
  ~ThreadLocale() {
    if (locale_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  bool available() const { return locale_ != static_cast<locale_t>(0); }

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(0);
};

struct Case {
  std::string text;
  std::string ascii;  // as shown with printable_ascii and in the C locale
  std::string utf8;   // as shown in a UTF-8 locale
};

// Names and callers' fields as they may reach standard error.
const Case kCases[] = {
    {"cannot open today's bulletin: TODAY.TXT: No such file or directory",
     "cannot open today's bulletin: TODAY.TXT: No such file or directory",
     "cannot open today's bulletin: TODAY.TXT: No such file or directory"},
    {"C:\\BBS\\DOOR.SYS", "C:\\BBS\\DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
    // A caller's name that would clear the sysop's screen and set a title.
    {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07",
     "\\x1b[2J\\x1b]0;owned\\x07"},
    {"tab\there\r\nnext", "tab\\x09here\\x0d\\x0anext", "tab\\x09here\\x0d\\x0anext"},
    {std::string("a\0b", 3) + "\x7f", "a\\x00b\\x7f", "a\\x00b\\x7f"},
    // Code page 437 bytes are no UTF-8; a UTF-8 name shows in a UTF-8 locale only.
    {"M\x81LLER \xE3\xE3", "M\\x81LLER \\xe3\\xe3", "M\\x81LLER \\xe3\\xe3"},
    {"M\xC3\xBCLLER", "M\\xc3\\xbcLLER", "M\xC3\xBCLLER"},
    {"\xE2\x82\xAC", "\\xe2\\x82\\xac", "\xE2\x82\xAC"},
    // C1 controls, a character cut short at the end, and an overlong form.
    {"\xC2\x9B"
     "31m",
     "\\xc2\\x9b31m", "\\xc2\\x9b31m"},
    {"end\xE2\x82", "end\\xe2\\x82", "end\\xe2\\x82"},
    {"\xC0\xAF", "\\xc0\\xaf", "\\xc0\\xaf"},
    {"", "", ""},
};

TEST(EscapedTextTest, AsciiShowsOnlyItsPrintableBytes) {
  for (const Case& c : kCases) {
    EXPECT_EQ(escape_unprintable(c.text, printable_ascii), c.ascii)
        << testing::PrintToString(c.text);
  }
}

TEST(EscapedTextTest, TheLocaleDecidesWhatIsPrintable) {
  {
    ThreadLocale c_locale("C");
    ASSERT_TRUE(c_locale.available());
    for (const Case& c : kCases) {
      EXPECT_EQ(escape_unprintable(c.text, printable_in_locale), c.ascii)
          << testing::PrintToString(c.text);
    }
  }
  ThreadLocale utf8("C.UTF-8");
  if (!utf8.available()) GTEST_SKIP() << "no C.UTF-8 locale on this system";
  for (const Case& c : kCases) {
    EXPECT_EQ(escape_unprintable(c.text, printable_in_locale), c.utf8)
        << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace zorva
