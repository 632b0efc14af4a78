/*
 * Checks how make_caller_entry turns door lines, the configuration and the clock into the texts
 * shown for a caller. door_with and config_with_levels supply inputs in which each line and level
 * is distinct, so a value taken from the wrong place is noticed. A test then overrides what it is
 * about and compares one field or the whole entry. Most tests use a clock that stands still;
 * SequenceClock moves between reads, which makes the order of the two reads visible.
 */
#include "caller/caller_entry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_platform.h"

namespace zorva {
namespace {

// Door lines "line 1" to "line 52", with `changes` made.
DoorInfo door_with(const std::vector<std::pair<DoorLine, std::string>>& changes = {}) {
  // Door lines are numbered from 1 and the array from 0, hence the - 1 here and below. The
  // security level is a separate member that this function leaves alone: changing a line does not
  // change it, so tests set it themselves.
  DoorInfo door;
  for (int n = 1; n <= kDoorLineCount; ++n)
    door.lines[n - 1] = "line " + std::to_string(n);
  for (const auto& [which, text] : changes) {
    door.lines[static_cast<int>(which) - 1] = text;
  }
  return door;
}

// Six level pairs that no test's security level matches unless it says so.
BulletinConfig config_with_levels() {
  BulletinConfig config;
  // The levels run from 1000 for "level 1" to 1005 for "level 6". Small whole numbers like these
  // are exact in single precision, as the equality test on levels requires.
  for (std::size_t i = 0; i < config.level_names.size(); ++i) {
    config.level_names[i] = {"level " + std::to_string(i + 1),
                             1000.0f + static_cast<float>(i)};
  }
  return config;
}

// Answers each now() with the next of its times, and counts the calls.
class SequenceClock : public Clock {
 public:
  explicit SequenceClock(std::vector<LocalTime> times) : times_(std::move(times)) {}
  // `calls` is the index of the next time and also the count that the test checks. at() throws
  // when the times run out, so one read too many fails the test instead of reading past the end.
  LocalTime now() override { return times_.at(calls++); }

  std::size_t calls = 0;

 private:
  std::vector<LocalTime> times_;
};

TEST(CallerEntryTest, TakesEveryFieldFromItsSource) {
  // The blanks in the node and the call count must survive, and the call time is longer than five
  // bytes to show that on_time is not cut the way off_time is.
  DoorInfo door = door_with({
      {DoorLine::kSpeed, "38400"},
      {DoorLine::kNode, " 3 "},
      {DoorLine::kFullName, "Dexter Cellfish"},
      {DoorLine::kCity, "Hokksund, Norway"},
      {DoorLine::kTotalCalls, "  1200"},
      {DoorLine::kAlias, "dexter"},
      {DoorLine::kCallTime, "4:59 pm, a long call time"},
  });
  // 1000 + 2, the level of the third pair.
  door.security_level = 1002;
  FixedClock clock(local_time(1995, 7, 14, 9, 5, 30, 10));

  const CallerEntry expected{
      .display_name = "Dexter Cellfish",
      .city = "Hokksund, Norway",
      .on_time = "4:59 pm, a long call time",
      .off_time = "09:05",
      .call_date = "07-14",
      .speed = "38400",
      .total_calls = "  1200",
      .node = " 3 ",
      .level_label = "level 3",
      .name_as_typed = "Dexter Cellfish",
  };
  EXPECT_EQ(make_caller_entry(door, config_with_levels(), clock), expected);
}

TEST(CallerEntryTest, NameIsTheAliasOnlyWhenShowAliasIsExactlyY) {
  // Its first 17 bytes are "Bartholomew Quinc": 11, a blank and 5.
  const std::string long_name = "Bartholomew Quincy Featherstonehaugh";  // 36 bytes
  const struct {
    std::string show_alias, full_name, alias, shown;
  } cases[] = {
      {"Y", "Jim Cardew", "jimc", "jimc"},
      {"Y", "Jim Cardew", "", ""},
      {"y", "Jim Cardew", "jimc", "Jim Cardew"},
      {"YES", "Jim Cardew", "jimc", "Jim Cardew"},
      {"", "Jim Cardew", "jimc", "Jim Cardew"},
      {"N", " Jim Cardew ", "jimc", " Jim Cardew "},
      {"N", long_name, "jimc", "Bartholomew Quinc"},
      {"Y", "Jim Cardew", long_name, "Bartholomew Quinc"},
      {"N", "Seventeen bytes!!", "jimc", "Seventeen bytes!!"},
      {"N", "", "jimc", ""},
  };
  for (const auto& c : cases) {
    BulletinConfig config = config_with_levels();
    config.show_alias = c.show_alias;
    // Both names are set in each case, so picking the wrong one shows. With "Y" and an empty alias
    // the result stays empty; the full name does not step in.
    DoorInfo door =
        door_with({{DoorLine::kFullName, c.full_name}, {DoorLine::kAlias, c.alias}});
    FixedClock clock;
    EXPECT_EQ(make_caller_entry(door, config, clock).display_name, c.shown)
        << "show_alias " << testing::PrintToString(c.show_alias) << ", name "
        << testing::PrintToString(c.full_name) << ", alias "
        << testing::PrintToString(c.alias);
  }
}

TEST(CallerEntryTest, CityIsCutToEighteenBytes) {
  // The blanks left at the end of "London" after the cut are kept, and so are leading ones. Bytes
  // above 127 count as one each, as in code page 437.
  const struct {
    std::string line, city;
  } cases[] = {
      {"London             ON CAN", "London            "},
      {"Eighteen bytes ok!", "Eighteen bytes ok!"},
      {"Nineteen bytes cut!", "Nineteen bytes cut"},
      {"Media, PA", "Media, PA"},
      {"  \x8e\x99 \xe1", "  \x8e\x99 \xe1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    FixedClock clock;
    EXPECT_EQ(make_caller_entry(door_with({{DoorLine::kCity, c.line}}),
                                config_with_levels(), clock)
                  .city,
              c.city)
        << testing::PrintToString(c.line);
  }
}

TEST(CallerEntryTest, NameAndCityKeepNoCodeAndNoControlByte) {
  // Where a digit follows \x03 the literal is split in two, because a hexadecimal escape takes in
  // all the hexadecimal digits after it: "\x034" would be a single escape.
  const struct {
    std::string show_alias, name_line, alias, city_line;
    std::string display_name, city;
  } cases[] = {
      {"N", "@CLS@x", "jimc", "@TYPE:main.ini@", "?CLS?x", "?TYPE:main.ini?"},
      {"Y", "Jim Cardew", "@HANGUP@", "Lake @X4Fside", "?HANGUP?", "Lake ?X4Fside"},
      // Cut first: an "@" in the 17th and 18th bytes, a DEL in the 18th and 19th.
      {"N", "Bartholomew Quin@@", "jimc", "Seventeen bytes!!\x7f\x7f",
       "Bartholomew Quin?", "Seventeen bytes!!?"},
      {"N", "\x1b]52;c;cm0gLXJm\x07", "jimc", "\x01\x08\t\x0c\x1a\x1b[2J",
       "?]52;c;cm0gLXJm?", "??????[2J"},
      // Pipe codes: colours (|00 to |23), WWIV's |#3, actions like |CL.
      {"N", "Hank", "jimc", "|00|16Hide, NV", "Hank", "?00?16Hide, NV"},
      {"N", "|14Bob|10 Lee|23", "jimc", "|#3Bowling Green", "?14Bob?10 Lee?23",
       "?#3Bowling Green"},
      {"Y", "Jim Cardew", "|CL|PA", "Lake|07side", "?CL?PA", "Lake?07side"},
      // Heart codes: Ctrl-C and a digit.
      {"N",
       "\x03"
       "4Red Baron",
       "jimc",
       "Dayton \x03"
       "1OH",
       "?4Red Baron", "Dayton ?1OH"},
      // %-codes: the viewer's user name, the board's, the sysop's, e-mail, IP.
      {"N", "%UN", "jimc", "%BN %SN %UE %IP", "?UN", "?BN ?SN ?UE ?IP"},
      {"Y", "Jim Cardew", "100% Pure", "50%off", "100? Pure", "50?off"},
      // A code across the cut: the name's 17th byte, which the city's first bytes
      // follow in the log ("|07", "%UN"); the city's 18th.
      {"N", "Sixteen bytes ok|07", "jimc", "Eighteen bytes ok%UN", "Sixteen bytes ok?",
       "Eighteen bytes ok?"},
      {"N", "Sixteen bytes ok%UN", "jimc", "Seventeen bytes!!|07", "Sixteen bytes ok?",
       "Seventeen bytes!!?"},
      // Ordinary text stays as typed, code page 437 letters and every other byte.
      {"N", "J\x94rg M\x81ller", "jimc", "K\x94ln \xff\x9b~", "J\x94rg M\x81ller",
       "K\x94ln \xff\x9b~"},
      {"N", "O'Brien-Smith Jr.", "jimc", "St. John's, NL #3", "O'Brien-Smith Jr.",
       "St. John's, NL #3"},
      {"Y", "Jim Cardew", "{Bob}&[Sue]^$!", "\\Lake/ *+=<>", "{Bob}&[Sue]^$!",
       "\\Lake/ *+=<>"},
  };
  for (const auto& c : cases) {
    BulletinConfig config = config_with_levels();
    config.show_alias = c.show_alias;
    DoorInfo door = door_with({{DoorLine::kFullName, c.name_line},
                               {DoorLine::kAlias, c.alias},
                               {DoorLine::kCity, c.city_line}});
    FixedClock clock;
    CallerEntry entry = make_caller_entry(door, config, clock);
    EXPECT_EQ(entry.display_name, c.display_name)
        << testing::PrintToString(c.name_line);
    EXPECT_EQ(entry.city, c.city) << testing::PrintToString(c.city_line);
    // The console's copy of the name keeps what the door gave.
    const std::string& typed = c.show_alias == "Y" ? c.alias : c.name_line;
    // Cut to the same length but not masked: "Bartholomew Quin@@" gives "Bartholomew Quin@" here
    // and "Bartholomew Quin?" in display_name.
    EXPECT_EQ(entry.name_as_typed, typed.substr(0, 17));
  }

  // Every byte value, one for one.
  for (int byte = 0; byte < 256; ++byte) {
    std::string text = "A";
    // Where char is signed, values from 128 up become negative. A plain "below 32" test would then
    // mask letters such as 0x94, so this loop also guards the upper half of the code page.
    text += static_cast<char>(byte);
    text += 'B';
    const bool masked =
        byte < 32 || byte == 127 || byte == '@' || byte == '|' || byte == '%';
    // Comparing the whole text shows that the neighbours are untouched and that the length stays
    // three bytes, even for byte 0.
    EXPECT_EQ(caller_text(text), masked ? "A?B" : text) << byte;
  }
}

TEST(CallerEntryTest, SpeedIsLocalOnlyForExactlyZero) {
  // The line is compared as text, not as a number, so "00" and " 0" are shown as they stand.
  const struct {
    std::string line, speed;
  } cases[] = {
      {"0", "LOCAL"}, {"00", "00"},     {" 0", " 0"},       {"0 ", "0 "},
      {"", ""},       {"2400", "2400"}, {"LOCAL", "LOCAL"},
  };
  for (const auto& c : cases) {
    FixedClock clock;
    EXPECT_EQ(make_caller_entry(door_with({{DoorLine::kSpeed, c.line}}),
                                config_with_levels(), clock)
                  .speed,
              c.speed)
        << testing::PrintToString(c.line);
  }
}

TEST(CallerEntryTest, LevelLabelIsTheLastPairEqualToTheSecurityLevel) {
  // 20.000002f is the next single-precision value above 20, the closest miss there can be on that
  // side. For 20 itself both "visitor" and "member" match, and the later one wins.
  const struct {
    const char* what;
    float security_level;
    std::string label;
  } cases[] = {
      {"one pair matches", 10, "new user"},
      {"last of two matching pairs", 20, "member"},
      {"matches the sixth pair", 255, "sysop"},
      {"no pair matches", 30, ""},
      {"close to a level is not equal", 20.000002f, ""},
      {"zero matches no pair", 0, ""},
  };
  BulletinConfig config;
  config.level_names = {{{"new user", 10},
                         {"visitor", 20},
                         {"member", 20},
                         {"", 40},
                         {"cosysop", 100},
                         {"sysop", 255}}};
  for (const auto& c : cases) {
    DoorInfo door = door_with();
    door.security_level = c.security_level;
    FixedClock clock;
    EXPECT_EQ(make_caller_entry(door, config, clock).level_label, c.label) << c.what;
  }
}

TEST(CallerEntryTest, ReadsTheTimeOfDayFirstAndTheDateSecond) {
  // The first time rounds up to midnight and the second already lies in the new year. Read in the
  // opposite order, the same clock would give "00:00" and "12-31".
  SequenceClock clock({
      local_time(1999, 12, 31, 23, 59, 59, 50),
      local_time(2000, 1, 1),
  });
  CallerEntry entry = make_caller_entry(door_with(), config_with_levels(), clock);
  EXPECT_EQ(entry.off_time, "24:00");
  EXPECT_EQ(entry.call_date, "01-01");
  EXPECT_EQ(clock.calls, 2u);
}

TEST(CallerEntryTest, OffTimeAndDateAreTheClockTextsCutToFiveBytes) {
  // Rounding is to the whole second, and the minute changes only when that carries: 14:07:59 and
  // 49 hundredths stays "14:07", while 50 hundredths makes it 14:08:00. The date takes no part in
  // this, so the last half second of 31 December gives "24:00" with "12-31".
  const struct {
    LocalTime time;
    std::string off_time, call_date;
  } cases[] = {
      {local_time(2001, 3, 9), "00:00", "03-09"},
      {local_time(1999, 12, 31, 23, 59, 59, 50), "24:00", "12-31"},
      {local_time(2026, 11, 28, 14, 7, 59, 49), "14:07", "11-28"},
      {local_time(2026, 11, 28, 14, 7, 59, 50), "14:08", "11-28"},
  };
  for (const auto& c : cases) {
    // Both reads get the same time here, so a difference between time and date comes from the
    // rounding alone.
    FixedClock clock(c.time);
    CallerEntry entry = make_caller_entry(door_with(), config_with_levels(), clock);
    EXPECT_EQ(entry.off_time, c.off_time)
        << date_text(c.time) << " " << time_text(c.time);
    EXPECT_EQ(entry.call_date, c.call_date)
        << date_text(c.time) << " " << time_text(c.time);
  }
}

}  // namespace
}  // namespace zorva
