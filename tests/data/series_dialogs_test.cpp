/*
 * Exercises the series dialogs through a scripted UI. Each answer pushed onto ui.DialogAnswers
 * fills or inspects the next dialog shown, and ui.Messages() and ui.Record collect what the code
 * reported. The tests cover the name check under both settings of OldFormatFlag, the
 * name-and-description dialog, the row-use limit dialog and its click handler, the decimal spec
 * list, and real-number entry. OldFormatFlag, RowUseLow and RowUseHigh are shared globals, so each
 * test sets or restores the ones it depends on.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/dsf_format.h"
#include "data/series_dialogs.h"
#include "data/worksheet_fixture.h"

namespace zk {
namespace {

TEST(IsValidSeriesName, PartsAsLongAsTheAttachedGenerationStoresAndNoPatternCharacters) {
  // Part lengths straddle both limits: 25 characters pass under either setting, 26 and 27 pass
  // only when OldFormatFlag is set, and 28 pass under neither.
  const std::string p25(25, 'P'), p26(26, 'P'), p27(27, 'P'), p28(28, 'P');
  struct Case { std::string name; bool current, older; };
  // An empty name and an empty part are accepted. Any of *, ?, &, a space or a tab, or a
  // 90-character name, is refused under both settings.
  const Case cases[] = {{".A.B.PRESSURE", true, true}, {"." + p25, true, true}, {p25 + ".X", true, true},
                        {"", true, true},              {"..A", true, true},     {"." + p26, false, true},
                        {"." + p27, false, true},      {p28, false, false},     {".A*", false, false},
                        {"A?", false, false},          {".A&", false, false},   {"MY DATA", false, false},
                        {".A\tB", false, false},       {std::string(90, 'A'), false, false}};
  // OldFormatFlag is global and the loop leaves it true, so it is saved here and put back after
  // the loop for the code that follows.
  const bool saved = OldFormatFlag;
  for (const auto& c : cases) {
    OldFormatFlag = false;
    EXPECT_EQ(IsValidSeriesName(c.name), c.current) << c.name;
    OldFormatFlag = true;
    EXPECT_EQ(IsValidSeriesName(c.name), c.older) << c.name;
  }
  OldFormatFlag = saved;
  // Cut to 87 first: what lies beyond does not count.
  EXPECT_TRUE(IsValidSeriesName(std::string(".") + std::string(20, 'A') + "." + std::string(20, 'B') + "." +
                                std::string(20, 'C') + "." + std::string(24, 'D') + "*"));
}

using Dialogs = WorksheetTest;

TEST_F(Dialogs, NameDialogSplitsAndJoinsTheDescription) {
  ColumnRecord& r = MakeSeries(2, 0, {1});
  r.StoreLink->SeriesPath = ".OLD";
  // The description is kept as one string with a backslash between its two lines, which the dialog
  // shows in Edit2 and Edit3.
  r.Header->Description = "line one\\line two";
  // Modified is cleared so the check after the edit shows that the dialog itself set it.
  r.Modified = false;
  ui.DialogAnswers.push_back(Fill<TNameFrm>([](TNameFrm& d) {
    // The caption names column 2 by its letter.
    EXPECT_EQ(d.Caption, "&Edit Series Name and description for: C ");
    EXPECT_EQ(d.Edit1, ".OLD");
    EXPECT_EQ(d.Edit2, "line one");
    EXPECT_EQ(d.Edit3, "line two");
    // This name is refused, so the dialog is shown again and takes the next queued answer.
    d.Edit1 = ".BAD*";
  }));
  ui.DialogAnswers.push_back(Fill<TNameFrm>([](TNameFrm& d) {
    d.Edit1 = ".NEW";
    // With the second line cleared, only the first line is stored, with no trailing backslash.
    d.Edit3.clear();
  }));
  ASSERT_TRUE(EditSeriesName(2));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Name has illegal form"});
  EXPECT_EQ(r.StoreLink->SeriesPath, ".NEW");
  EXPECT_EQ(r.Header->Description, "line one");
  EXPECT_TRUE(r.Modified);
  // An empty column gets a series with no values.
  ui.DialogAnswers.push_back(Fill<TNameFrm>([](TNameFrm& d) {
    EXPECT_EQ(d.Edit1, "");
    d.Edit1 = ".E";
    d.Edit2 = "a";
    d.Edit3 = "b";
  }));
  ASSERT_TRUE(EditSeriesName(5));
  EXPECT_EQ(Col(5).StoreLink->SeriesPath, ".E");
  EXPECT_EQ(Col(5).Header->Description, "a\\b");
  // A Last of -1 means the new series holds no values.
  EXPECT_EQ(GetSeriesBounds(Col(5)).Last, -1);
}

TEST_F(Dialogs, RowUseLimits) {
  struct Case { const char* low; const char* high; const char* outcome; };
  // Both limits must lie in -400..12000 with low not above high. Padding spaces are allowed. Text
  // that is not a whole number beeps, and a well-formed number out of range gives a message.
  const Case cases[] = {{"-400", "12000", "ok"}, {"  10", " 10", "ok"},  {"-401", "0", "message"},
                        {"0", "12001", "message"}, {"10", "5", "message"}, {"0", "70000", "message"},
                        {"abc", "5", "beep"},      {"1.5", "5", "beep"}};
  for (const auto& c : cases) {
    ui.Clear();
    RowUseLow = 1;
    RowUseHigh = 2;
    ui.DialogAnswers.push_back(Fill<TUseDlg>([&](TUseDlg& d) {
      // The current low limit is shown right-aligned in six characters.
      EXPECT_EQ(d.Edit1, "     1");
      d.Edit1 = c.low;
      d.Edit2 = c.high;
    }));
    const bool ok = EditRowUseLimits();
    // A beep as the second recorded UI event marks an unparsable entry; any other refusal counts
    // as a message.
    const std::string outcome = ok ? "ok" : ui.Record.size() > 1 && ui.Record[1] == "beep" ? "beep" : "message";
    EXPECT_EQ(outcome, c.outcome) << c.low << " " << c.high;
    if (!ok) {
      EXPECT_EQ(RowUseLow, 1);
    }
  }
  ui.Clear();
  ui.DialogAnswers.push_back(Fill<TUseDlg>([](TUseDlg& d) { d.Edit1 = "-401"; }));
  ui.DialogAnswers.push_back(Fill<TUseDlg>([](TUseDlg& d) { d.Edit1 = d.Edit2 = "10"; }));
  // The click handler asks again after the refusal, so the message appears once and the second
  // answer sets both limits to 10, as the label shows.
  w.Uselims1Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Row use limits are out of range or low is bigger than high!"});
  EXPECT_EQ(w.RowUseLblCaption, "Low=     10      High=     10");
}

TEST_F(Dialogs, DecimalSpecDialog) {
  std::int16_t spec = 3;
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& f = static_cast<TDecFrm&>(d);
    // Spec 3 preselects the list item that reads 3; choosing item 1 stores -1.
    EXPECT_STREQ(TDecFrm::kItems[f.ItemIndex], "3");
    f.ItemIndex = 1;
    return true;
  });
  ASSERT_TRUE(TDecFrm::EditDecimalSpec(spec));
  EXPECT_EQ(spec, -1);
  // A stale spec selects nothing; OK without a choice keeps it.
  spec = 12;
  // The answer returns true only if nothing was preselected for 12. EditDecimalSpec then returns
  // false and leaves spec unchanged.
  ui.DialogAnswers.push_back([](Dialog& d) { return static_cast<TDecFrm&>(d).ItemIndex == -1; });
  EXPECT_FALSE(TDecFrm::EditDecimalSpec(spec));
  EXPECT_EQ(spec, 12);
}

TEST_F(Dialogs, RealEntry) {
  const std::string prompt(80, 'p');
  struct Case { std::string text; bool ok; double value; };
  // Exponents and leading spaces are accepted. A decimal comma, a value beyond double range, inf,
  // and input padded to 36 characters are refused, while 34 characters pass.
  const Case cases[] = {{"1E3", true, 1000}, {" -2.5", true, -2.5}, {"1,5", false, 0}, {"1e400", false, 0},
                        {"inf", false, 0},   {std::string(30, ' ') + "1.25", true, 1.25},
                        {std::string(32, ' ') + "1.25", false, 0}};
  for (const auto& c : cases) {
    ui.Clear();
    double v = 7;
    ui.DialogAnswers.push_back(Fill<TRealEntry>([&](TRealEntry& d) {
      // The 80-character prompt is shown cut to its first 66 characters.
      EXPECT_EQ(d.Label1, std::string(66, 'p'));
      // The current value is shown in a 15-character field with five decimals.
      EXPECT_EQ(d.Edit1, "        7.00000");
      d.Edit1 = c.text;
    }));
    EXPECT_EQ(TRealEntry::EditReal(v, prompt), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 7.0) << c.text;
    if (!c.ok) {
      // A refusal beeps and leaves v at 7.
      EXPECT_EQ(ui.Record[1], "beep") << c.text;
    }
  }
}

}  // namespace
}  // namespace zk
