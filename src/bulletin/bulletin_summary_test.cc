/*
 * Checks the summary reader against the real bulletin writers, so that a change of layout on one
 * side alone shows up here. Bulletins are written into an in-memory file system, read back whole
 * and compared with the expected title, date and count. Further tests cover texts that must give
 * no summary and the wording of the phrase.
 */
#include "bulletin/bulletin_summary.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "caller/bulletin_config.h"
#include "platform/test_platform.h"

namespace zorva {
namespace {

// The settings shared by the written cases. The pause is on, so "@PAUSE@" follows the foot, where
// it must not be counted as a record.
BulletinConfig board() {
  BulletinConfig config;
  config.today_bulletin_path = "TODAY.TXT";
  config.yesterday_bulletin_path = "YESTERDY.TXT";
  config.last_callers_path = "CALLERS.TXT";
  config.last_callers_count = 10;
  config.board_name = "Blue Fern";
  config.pause_at_end = "Y";
  return config;
}

TEST(BulletinSummaryTest, TheBulletinsZorvaWritesAreReadBack) {
  const std::string line = "NIGHT OWL        LAKESIDE            14:02  14:37  Member";
  const struct {
    const char* what;
    std::function<void(Env&, const BulletinConfig&)> write;
    std::string path;
    BulletinSummary summary;
  } cases[] = {
      {"today's, no record",
       [](Env& env, const BulletinConfig& config) {
         TodayBulletin bulletin(env, config, "07-14");
         bulletin.write_foot();
         bulletin.end();
       },
       "TODAY.TXT",
       {"Who Called Today?", "07-14", 0}},
      {"today's, three records",
       [&](Env& env, const BulletinConfig& config) {
         TodayBulletin bulletin(env, config, "01-04");
         for (int i = 0; i < 3; ++i) bulletin.take(line);
         bulletin.write_foot();
         bulletin.end();
       },
       "TODAY.TXT",
       {"Who Called Today?", "01-04", 3}},
      {"yesterday's, from a log of two",
       [&](Env& env, const BulletinConfig& config) {
         // The log has to be committed before the bulletin is written from it; its two lines are
         // the two records expected below.
         auto log = env.files.open_output("yestcall.dat");
         ASSERT_TRUE(log.ok());
         ASSERT_TRUE((*log)->write(line + "\r\n" + line + "\r\n").ok());
         ASSERT_TRUE((*log)->commit().ok());
         write_yesterday_bulletin(env, config, "07-13-1995", "yestcall.dat");
       },
       "YESTERDY.TXT",
       {"Who Called Yesterday?", "07-13", 2}},
      {"yesterday's, of a board's first day",
       [](Env& env, const BulletinConfig& config) {
         // With no stored date and no log created, the title carries no date and the count is
         // zero.
         write_yesterday_bulletin(env, config, "", "yestcall.dat");
       },
       "YESTERDY.TXT",
       {"Who Called Yesterday?", "", 0}},
      {"the last callers",
       [&](Env& env, const BulletinConfig& config) {
         // The title's 10 is the configured limit, while the count is of the one call listed.
         write_last_callers_bulletin(env, config, {{"07-14-1995", line}});
       },
       "CALLERS.TXT",
       {"The Last 10 Callers", "", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh run for each case keeps a bulletin written by an earlier one from being read here.
    InMemoryRun run;
    c.write(run.env, board());
    EXPECT_EQ(read_bulletin_summary(*run.files.contents(c.path)), c.summary);
  }
}

TEST(BulletinSummaryTest, ATextOfAnotherLayoutHasNone) {
  // In turn: no lines, fewer than three lines, a third line without " presents - ", and a title
  // with no thin rule after it.
  for (const char* text : {"", "one line\r\n", "@CLS@\r\nrule\r\nno title here\r\n",
                           "@CLS@\r\nrule\r\nA presents - B\r\nno records\r\n"}) {
    EXPECT_EQ(read_bulletin_summary(text), std::nullopt) << text;
  }
}

// The count of 1 checks the singular, and the empty date checks that ", for " is left out with it.
TEST(BulletinSummaryTest, TheSummarySaysTheDateAndTheCount) {
  EXPECT_EQ((BulletinSummary{"Who Called Today?", "01-04", 3}).text(),
            "Who Called Today?, for 01-04, 3 callers");
  EXPECT_EQ((BulletinSummary{"Who Called Today?", "01-04", 1}).text(),
            "Who Called Today?, for 01-04, 1 caller");
  EXPECT_EQ((BulletinSummary{"Who Called Yesterday?", "", 0}).text(),
            "Who Called Yesterday?, with no callers");
}

}  // namespace
}  // namespace zorva
