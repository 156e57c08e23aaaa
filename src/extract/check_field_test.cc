#include "extract/check_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scripted_ui.h"

namespace brackwen {
namespace {

// Attribute numbers in the table that Fixture builds.
enum { CONTINUOUS = 1, IGNORED, COLOUR, DISCRETE2, DATE, TIME, TIMESTAMP };

class CheckFieldTest : public ::testing::Test {
 protected:
  CheckFieldTest() : run(ui) {
    run.CurrentStep = 3;
    run.PositionCount = 7;
    Add("c", 0);
    Add("ig", ATT_IGNORE);
    Add("colour", 0, {"red", "dark red", "a,b"});
    Attribute& d = Add("d2", ATT_DISCRETE);
    d.DiscreteLimit = 3;
    Add("dt", ATT_DATE);
    Add("tm", ATT_TIME);
    Add("ts", ATT_TIMESTAMP);
    table.TimestampOriginDay = 728021;  // 1 June 1993, the base of a run in 2008
  }

  Attribute& Add(const std::string& name, unsigned char flags,
                 std::vector<std::string> values = {}) {
    Attribute a;
    a.AttributeName = name;
    a.AttributeFlags = flags;
    if (!values.empty() || (flags & ATT_DISCRETE)) {
      a.ValueList = {"", "N/A"};
      a.ValueList.insert(a.ValueList.end(), values.begin(), values.end());
      a.ValueCount = static_cast<int>(a.ValueList.size()) - 1;
    }
    table.Attributes.push_back(a);
    return table.Attributes.back();
  }

  // The field that `value` (nothing for NULL) becomes; `fits` tells whether it fitted.
  std::string Check(int attribute, std::optional<std::string> value) {
    field->length = value ? value->size() : 0;
    if (value) value->copy(field->text, value->size());
    field->text[field->length] = '\0';
    fits = CheckField(run, table, attribute, *field, !value);
    EXPECT_EQ(std::strlen(field->text), field->length);
    return std::string(field->view());
  }

  // The error texts shown since the last call.
  std::vector<std::string> TakeErrors() {
    std::vector<std::string> out;
    for (const auto& e : ui.events) {
      if (e.kind == "tell") out.push_back(e.text);
    }
    ui.events.clear();
    run.ErrorCount = 0;  // keeps the error limit out of the way
    return out;
  }

  ScriptedUi ui;
  RunState run;
  AttributeTable table;
  std::unique_ptr<FieldBuffer> field = std::make_unique<FieldBuffer>();
  bool fits = false;
};

std::string Bad(const std::string& message) { return "Record 7:\n" + message + "\n"; }

TEST_F(CheckFieldTest, ValuesBecomeTheirFields) {
  struct Case {
    int attribute;
    std::optional<std::string> fetched;
    std::string written;
    std::string error;  // the whole message, or empty
  };
  const Case cases[] = {
      // Unknown and not applicable, for every kind of attribute.
      {CONTINUOUS, std::nullopt, "?", ""},
      {IGNORED, "", "?", ""},
      {COLOUR, "?", "?", ""},
      {DATE, "?", "?", ""},
      {CONTINUOUS, "N/A", "N/A", ""},
      {TIMESTAMP, "N/A", "N/A", ""},
      {DISCRETE2, "N/A", "N/A", ""},
      // Ignored and label values: escaped, never checked. A backslash is escaped too, so that a
      // value ending in one does not escape the comma after it.
      {IGNORED, "a,b", "a\\,b", ""},
      {IGNORED, "a,,b", "a\\,\\,b", ""},
      {IGNORED, "x.y:z", "x\\.y\\:z", ""},
      {IGNORED, "a|b", "a\\|b", ""},
      {IGNORED, ".,:|", "\\.\\,\\:\\|", ""},
      {IGNORED, "a\\b", "a\\\\b", ""},
      {IGNORED, "a\\,b", "a\\\\\\,b", ""},
      {IGNORED, "ends with backslash\\", "ends with backslash\\\\", ""},
      {IGNORED, "\\\\", "\\\\\\\\", ""},
      // Continuous values: one finite decimal number, blanks allowed before it and after it.
      {CONTINUOUS, "1.5", "1.5", ""},
      {CONTINUOUS, "-2e3", "-2e3", ""},
      {CONTINUOUS, " 7", " 7", ""},
      {CONTINUOUS, "7 ", "7 ", ""},
      {CONTINUOUS, "1,5", "1\\,5", Bad("bad value of `1,5' for attribute `c'")},
      {CONTINUOUS, "2\\", "2\\\\", Bad("bad value of `2\\' for attribute `c'")},
      {CONTINUOUS, "abc", "abc", Bad("bad value of `abc' for attribute `c'")},
      {CONTINUOUS, " ", " ", Bad("bad value of ` ' for attribute `c'")},
      {CONTINUOUS, "nan", "nan", Bad("bad value of `nan' for attribute `c'")},
      {CONTINUOUS, "-inf", "-inf", Bad("bad value of `-inf' for attribute `c'")},
      {CONTINUOUS, "0x1p3", "0x1p3", Bad("bad value of `0x1p3' for attribute `c'")},
      {CONTINUOUS, "1e309", "1e309", Bad("bad value of `1e309' for attribute `c'")},
      {CONTINUOUS, "1.5e309", "1\\.5e309", Bad("bad value of `1.5e309' for attribute `c'")},
      // Listed values: exact, case-sensitive, escaped whether found or not.
      {COLOUR, "red", "red", ""},
      {COLOUR, "dark red", "dark red", ""},
      {COLOUR, "a,b", "a\\,b", ""},
      {COLOUR, "Red", "Red", Bad("bad value of `Red' for attribute `colour'")},
      {COLOUR, "red.", "red\\.", Bad("bad value of `red.' for attribute `colour'")},
      {COLOUR, "red\\", "red\\\\", Bad("bad value of `red\\' for attribute `colour'")},
      // A date loses only a time of day after it. Any other value is checked, reported and
      // written whole, escaped like a label.
      {DATE, "2008-05-29 10:11:12", "2008-05-29", ""},
      {DATE, "2008/05/29", "2008/05/29", ""},
      {DATE, "2008-05-29 10:11", "2008-05-29", ""},
      {DATE, "2008-05-29   10:11:12.250", "2008-05-29", ""},
      {DATE, "2008-05-29T10:11:12.5Z", "2008-05-29", ""},
      {DATE, "2008-05-29 10:11:12+01", "2008-05-29", ""},
      {DATE, "2008-05-29\t10:11:12 -05:30", "2008-05-29", ""},
      {DATE, "2008-05-29 10:11:12.123456+0530", "2008-05-29", ""},
      {DATE, "29.05.2008", "29\\.05\\.2008", Bad("bad date `29.05.2008' for attribute `dt'")},
      {DATE, "2008-5-29", "2008-5-29", Bad("bad date `2008-5-29' for attribute `dt'")},
      {DATE, "2023-01-0299", "2023-01-0299", Bad("bad date `2023-01-0299' for attribute `dt'")},
      {DATE, "2023-01-02,", "2023-01-02\\,", Bad("bad date `2023-01-02,' for attribute `dt'")},
      {DATE, "unknown date", "unknown date", Bad("bad date `unknown date' for attribute `dt'")},
      {DATE, "2008-02-30 00:00:00", "2008-02-30 00\\:00\\:00",
       Bad("bad date `2008-02-30 00:00:00' for attribute `dt'")},
      {DATE, "2008-05-29 24:00:00", "2008-05-29 24\\:00\\:00",
       Bad("bad date `2008-05-29 24:00:00' for attribute `dt'")},
      {DATE, "2008-05-29 10:11:12.", "2008-05-29 10\\:11\\:12\\.",
       Bad("bad date `2008-05-29 10:11:12.' for attribute `dt'")},
      {DATE, "2008-05-29 10:11:12 BC", "2008-05-29 10\\:11\\:12 BC",
       Bad("bad date `2008-05-29 10:11:12 BC' for attribute `dt'")},
      {DATE, "2008-05-29 10", "2008-05-29 10", Bad("bad date `2008-05-29 10' for attribute `dt'")},
      // A time loses a date and one blank or "T" in front of it; points and colons stay.
      {TIME, "1899-12-30 14:05:00", "14:05:00", ""},
      {TIME, "1899-12-30T14:05:00", "14:05:00", ""},
      {TIME, "14:05:00", "14:05:00", ""},
      {TIME, "1899-12-30 25:05:00", "1899-12-30 25\\:05\\:00",
       Bad("bad time `1899-12-30 25:05:00' for attribute `tm'")},
      {TIME, "abcdefghij 12:30:00", "abcdefghij 12\\:30\\:00",
       Bad("bad time `abcdefghij 12:30:00' for attribute `tm'")},
      {TIME, "9999-99-99 12:30:00", "9999-99-99 12\\:30\\:00",
       Bad("bad time `9999-99-99 12:30:00' for attribute `tm'")},
      {TIME, "14:05", "14\\:05", Bad("bad time `14:05' for attribute `tm'")},
      {TIME, "1899-12-30 14:05:00.000", "1899-12-30 14\\:05\\:00\\.000",
       Bad("bad time `1899-12-30 14:05:00.000' for attribute `tm'")},
      // Timestamps: a tab between date and time becomes a space; the time is exactly HH:MM:SS.
      {TIMESTAMP, "2008-05-29 14:05:00", "2008-05-29 14:05:00", ""},
      {TIMESTAMP, "2008-05-29\t14:05:00", "2008-05-29 14:05:00", ""},
      {TIMESTAMP, "2008-05-29   14:05:00", "2008-05-29   14:05:00", ""},
      {TIMESTAMP, "2008-02-30\t14:05:00", "2008-02-30\t14\\:05\\:00",
       Bad("bad timestamp `2008-02-30\\x0914:05:00' for attribute `ts'")},
      {TIMESTAMP, "2008-05-29 14:05:00.000", "2008-05-29 14\\:05\\:00\\.000",
       Bad("bad timestamp `2008-05-29 14:05:00.000' for attribute `ts'")},
      {TIMESTAMP, "2008-05-29T14:05:00", "2008-05-29T14\\:05\\:00",
       Bad("bad timestamp `2008-05-29T14:05:00' for attribute `ts'")},
      {TIMESTAMP, "5000-01-01 00:00:00", "5000-01-01 00\\:00\\:00",
       Bad("bad timestamp `5000-01-01 00:00:00' for attribute `ts'")},
      // Line breaks inside a value become spaces before anything else looks at it.
      {IGNORED, "two\r\nlines", "two  lines", ""},
      {COLOUR, "dark\nred", "dark red", ""},
      {TIMESTAMP, "2008-05-29\r\n14:05:00", "2008-05-29  14:05:00", ""},
      {CONTINUOUS, "1.5\n", "1.5 ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "attribute " << c.attribute << " value `" << c.fetched.value_or("NULL") << "'");
    EXPECT_EQ(Check(c.attribute, c.fetched), c.written);
    EXPECT_EQ(fits, c.error.empty());
    std::vector<std::string> expected;
    if (!c.error.empty()) expected.push_back(c.error);
    EXPECT_EQ(TakeErrors(), expected);
  }
  EXPECT_EQ(table[COLOUR].ValueCount, 4);  // a fixed list never learns
}

TEST_F(CheckFieldTest, DiscreteLearnsValuesAndReportsEachOneBeyondItsMaximumOnce) {
  const std::string too_many = Bad("too many values for attribute `d2' (max 2)");
  struct Step {
    std::string fetched, written;
    bool reported;
    bool fits;  // a value beyond the maximum never fits, though it is reported once
  };
  const Step steps[] = {
      {"a", "a", false, true},       {"b.c", "b\\.c", false, true}, {"a", "a", false, true},
      {"b.c", "b\\.c", false, true}, {"c", "c", true, false},       {"c", "c", false, false},
      {"d", "d", true, false},       {"?", "?", false, true},       {"N/A", "N/A", false, true},
      {"d", "d", false, false},      {"e,f", "e\\,f", true, false}, {"e,f", "e\\,f", false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.fetched);
    EXPECT_EQ(Check(DISCRETE2, s.fetched), s.written);
    EXPECT_EQ(fits, s.fits);
    EXPECT_EQ(TakeErrors(),
              s.reported ? std::vector<std::string>{too_many} : std::vector<std::string>{});
  }
  const Attribute& d = table[DISCRETE2];
  ASSERT_EQ(d.ValueCount, 6);
  EXPECT_EQ(std::vector<std::string>(d.ValueList.begin() + 1, d.ValueList.begin() + 7),
            (std::vector<std::string>{"N/A", "a", "b.c", "c", "d", "e,f"}));
}

TEST_F(CheckFieldTest, DiscreteStopsLearningExcessValuesOnceErrorsAreSilenced) {
  ui.yes_no = {true};
  int fitted = 0;
  for (int k = 0; k < 1000; ++k) {
    Check(DISCRETE2, "v" + std::to_string(k));
    fitted += fits;
  }
  EXPECT_EQ(fitted, 2);
  // "v0" and "v1" fill the list; the next ten are kept and shown, the tenth with the question.
  EXPECT_EQ(ui.Of("tell").size(), 10u);
  EXPECT_EQ(ui.Of("ask").size(), 1u);
  EXPECT_EQ(table[DISCRETE2].ValueCount, 1 + 2 + 10);
  EXPECT_EQ(Check(DISCRETE2, "v500.5"), "v500\\.5");
}

TEST_F(CheckFieldTest, FullLengthValueEscapedThroughoutFitsItsBuffer) {
  std::string commas(FIELD_MAX_LENGTH, ',');
  std::string written = Check(IGNORED, commas);
  ASSERT_EQ(written.size(), 2 * FIELD_MAX_LENGTH);
  EXPECT_EQ(written.find_first_not_of("\\,"), std::string::npos);
  EXPECT_EQ(written.substr(0, 4), "\\,\\,");
  EXPECT_EQ(Check(DATE, std::string(FIELD_MAX_LENGTH, '2')), std::string(FIELD_MAX_LENGTH, '2'));
}

TEST(CutLength, NeverSplitsAUtf8Character) {
  const std::string kept(FIELD_MAX_LENGTH - 4, 'a');  // the text before the last four bytes
  const struct {
    std::string tail;  // the bytes from FIELD_MAX_LENGTH - 4 on
    std::size_t cut;   // bytes kept, counted from the end of `kept`
  } cases[] = {
      {"aaaaaaa", 4},  // ASCII: cut at FIELD_MAX_LENGTH
      {"aaaa", 4},     // not longer than the limit: whole
      {"aaa", 3},
      {"aaa\xc3\xa9", 3},           // é across the cut goes whole
      {"aa\xc3\xa9xy", 4},          // é before the cut stays
      {"aa\xe2\x82\xac", 2},        // € of three bytes, two before the cut
      {"aaa\xe2\x82\xac", 3},       // € with one byte before the cut
      {"a\xe2\x82\xac\xe2", 4},     // € just before the cut stays
      {"a\xf0\x9f\x98\x80", 1},     // four bytes, three before the cut
      {"aaa\xe9xy", 4},             // Latin-1 é: a lone byte, kept
      {"aaa\xc3\x62", 4},           // a lead byte not followed by a continuation
      {"aaa\xe2\x82", 4},           // the value ends inside the character: nothing to see
      {"\xa9\xa9\xa9\xa9\xa9", 4},  // continuation bytes without a lead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tail));
    EXPECT_EQ(CutLength(kept + c.tail), kept.size() + c.cut);
  }
}

}  // namespace
}  // namespace brackwen
