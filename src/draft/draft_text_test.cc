/*
 * Feeds drafted names and text through the names file reader that the import uses and compares
 * what comes back with what went in, so escaping and reading are tested against each other rather
 * than against a fixed format. One test escapes single words, one derives attribute names from
 * columns, and two build a Draft in memory and call DraftText on it, without a database. The last
 * of these compares display columns instead of reading the text back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "diag/fatal.h"
#include "diag/shell_quote.h"
#include "diag/visible_text.h"
#include "draft/draft.h"
#include "draft/names_text.h"
#include "namesfile/reader.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

// `content` as the import reads it; the messages of a names file with errors in `problems`.
AttributeTable Read(const std::string& content, std::vector<std::string>* problems = nullptr) {
  ScriptedUi ui;
  RunState run(ui);
  run.CurrentFilePath = "draft.names";
  AttributeTable table;
  try {
    // A refusal fails the test but does not stop it: the messages are still copied out below, and
    // the caller gets the table as far as it was filled, so callers assert its size before they
    // index it.
    ReadNamesFile(run, content, table, 2024);
  } catch (const FatalExit&) {
    ADD_FAILURE() << "the reader refused:\n" << content;
  }
  if (problems) *problems = ui.Messages();
  return table;
}

// Each case pairs a raw text with its escaped form, or with nullopt where no escape would bring it
// back. The limit counts the bytes of the raw text, so exactly NAME_LIMIT bytes pass and one more
// does not.
TEST(NamesFileWord, EscapesWhatTheReaderWouldTakeAsSeparators) {
  const struct {
    std::string text;
    std::optional<std::string> word;
  } kCases[] = {
      {"plain", "plain"},
      {"a,b", "a\\,b"},
      {"x:y", "x\\:y"},
      {"x:=y", "x\\:=y"},
      {"a|b", "a\\|b"},
      {"back\\slash", "back\\\\slash"},
      {"end.", "end\\."},
      {"St. Ives", "St\\. Ives"},
      {"1.5", "1.5"},
      {"a.b", "a.b"},
      {"a.|b", "a.\\|b"},
      {"one space", "one space"},
      {"\xc3\xa9t\xc3\xa9 \x01\xff", "\xc3\xa9t\xc3\xa9 \x01\xff"},
      {std::string(NAME_LIMIT, 'n'), std::string(NAME_LIMIT, 'n')},
      // Texts that the reader would not give back.
      {"", std::nullopt},
      {" lead", std::nullopt},
      {"trail ", std::nullopt},
      {"two  spaces", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
      {std::string(NAME_LIMIT + 1, 'n'), std::nullopt},
  };
  for (const auto& c : kCases) {
    const std::optional<std::string> word = NamesFileWord(c.text);
    EXPECT_EQ(word, c.word) << c.text;
    if (!word) continue;
    // The reader gives back the text as an attribute's name and as a value of its list.
    const AttributeTable table = Read("x.\n" + *word + ": " + *word + ", other.\nx: continuous.\n");
    // The count is one more than the two values written, because listed values start at index 2;
    // attributes are numbered from 1.
    ASSERT_EQ(table.AttributeCount(), 2) << *word;
    EXPECT_EQ(table[1].AttributeName, c.text);
    ASSERT_EQ(table[1].ValueCount, 3) << *word;
    EXPECT_EQ(table[1].ValueList[2], c.text);
    // ... and as the target and the last value of a list, each before a closing period.
    const AttributeTable ended =
        Read(*word + ".\nx: other, " + *word + ".\n" + *word + ": continuous.\n");
    // Here the word stands directly before the closing period: `end.` is written `end\..`, and
    // only the second period may end the entry. As the second value of x it lands at index 3.
    ASSERT_EQ(ended.AttributeCount(), 2) << *word;
    EXPECT_EQ(ended[1].ValueList[3], c.text);
    EXPECT_EQ(ended[2].AttributeName, c.text);
  }
}

// The first `id` keeps its name, later ones take their table's prefix, and the one without a table
// gets a number instead. A clause name gains " column", and a blank name becomes "column". `St.
// Ives` stays unescaped, since escaping is left to DraftText.
TEST(NameAttributes, KeepsColumnNamesTheFileCanHoldAndTellsTheOthersApart) {
  std::vector<DraftedAttribute> attributes;
  for (const auto& [table, column] :
       std::vector<std::pair<std::string, std::string>>{{"a", "id"},
                                                        {"b", "id"},
                                                        {"c", "id"},
                                                        {"", "id"},
                                                        {"a", "Attributes excluded"},
                                                        {"a", "tab\tand  two"},
                                                        {"a", "tab and two"},
                                                        {"a", " "},
                                                        {"a", "St. Ives"}}) {
    attributes.push_back({.table = table, .column = column});
  }
  NameAttributes(attributes);
  std::vector<std::string> names;
  for (const DraftedAttribute& a : attributes) names.push_back(a.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"id", "b.id", "c.id", "id 2", "Attributes excluded column",
                                      "tab and two", "a.tab and two", "column", "St. Ives"}));
}

// The drafted file reads back as it was meant: every attribute with its name and type, the
// target found, no error, whatever the names and values hold.
TEST(DraftText, ReadsBackAsDrafted) {
  Draft draft;
  // The line break here, and the one with a bar in `why` below, would end or split a comment if
  // they were written raw.
  draft.source = "table odd\nname (3 rows)";
  // The map uses the name that NameAttributes will give the column `Attributes included`, which
  // cannot stand as it is because it is a clause name.
  draft.maps = {{"Attributes included column", "odd.Attributes included"}};
  draft.joins = {{"b", "k", "odd", "id"}};
  draft.left_out = {"b.k"};
  const auto type = [](DraftedType::Kind kind, std::vector<std::string> values = {}) {
    DraftedType t;
    t.kind = kind;
    t.values = std::move(values);
    t.discrete_limit = 3;
    t.why = "why: because\nof | this";
    return t;
  };
  const std::vector<std::pair<std::string, DraftedType>> columns = {
      {"n", type(DraftedType::kContinuous)},
      {"day.", type(DraftedType::kDate)},
      {"at:time", type(DraftedType::kTime)},
      {"when|stamp", type(DraftedType::kTimestamp)},
      {"city", type(DraftedType::kList, {"St. Ives", "a,b", "x:y", "end.", "back\\", "1.5"})},
      {"few", type(DraftedType::kDiscrete)},
      {"key", type(DraftedType::kLabel)},
      {"Attributes included", type(DraftedType::kIgnore)},
      {"a rather long name for a column, longer than most", type(DraftedType::kList, {"0", "1"})},
  };
  // The names are left empty here, so NameAttributes has to run before DraftText, which writes
  // only `name` and never `column`.
  for (const auto& [column, t] : columns) {
    draft.attributes.push_back({.table = "odd", .column = column, .type = t});
  }
  NameAttributes(draft.attributes);
  draft.target = 4;
  draft.target_why = "--target";

  const std::string text = DraftText(draft);
  std::vector<std::string> problems;
  const AttributeTable table = Read(text, &problems);
  EXPECT_EQ(problems, std::vector<std::string>{}) << text;
  ASSERT_EQ(table.AttributeCount(), static_cast<int>(columns.size())) << text;
  // The draft counts attributes from 0 and the table from 1, so target 4, `city`, reads back as 5.
  EXPECT_EQ(table.TargetAttribute, 5);
  // In the order of `columns`. A label and an ignored column both come back as ATT_IGNORE, so the
  // flags alone do not tell `key` from `Attributes included`.
  const unsigned char kFlags[] = {0,          ATT_DATE,   ATT_TIME, ATT_TIMESTAMP, 0, ATT_DISCRETE,
                                  ATT_IGNORE, ATT_IGNORE, 0};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Attribute& a = table[static_cast<int>(i) + 1];
    EXPECT_EQ(a.AttributeName, draft.attributes[i].name);
    EXPECT_EQ(a.AttributeFlags, kFlags[i]) << a.AttributeName;
    const std::vector<std::string>& values = draft.attributes[i].type.values;
    if (!values.empty()) {
      // The first two slots are not listed values, so the comparison skips them. The order of the
      // rest must match too.
      EXPECT_EQ(std::vector<std::string>(a.ValueList.begin() + 2, a.ValueList.end()), values);
    }
  }
  // Attribute 6 is `few`; the stored limit is one above the number written, like the value count
  // of a list.
  EXPECT_EQ(table[6].DiscreteLimit, 4);  // discrete 3
  // The heading names the options an import needs; nothing from the database breaks a comment.
  EXPECT_NE(text.find("\n|   --join b.k=odd.id\n|   --map " +
                      ShellQuote("Attributes included column=odd.Attributes included") + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("| A first draft by Brackwen, from table odd\\x0aname (3 rows).\n"),
            std::string::npos)
      << text;
  // The target's line is the file's first.
  EXPECT_TRUE(text.starts_with("city.  ")) << text;
}

// Names and values in any script line up in a fixed-width font: the types after the names, the
// comments after the types.
TEST(DraftText, ColumnsLineUpWhateverTheScript) {
  Draft draft;
  draft.source = "table t (2 rows)";
  // Bytes, characters and columns differ among these: the third name has six bytes and two
  // characters but fills four columns, and the fourth holds a combining mark that takes no column.
  // Padding by bytes or characters would misalign them.
  const std::vector<std::string> names = {"id", "caf\xc3\xa9", "\xe5\x90\x8d\xe5\x89\x8d",
                                          "nai\xcc\x88ve", "\xd0\xb8\xd0\xbc\xd1\x8f"};
  for (const std::string& name : names) {
    DraftedType type;
    type.kind = DraftedType::kList;
    type.values = {"\xc3\xa9t\xc3\xa9", "x"};
    type.why = "because";
    draft.attributes.push_back({.name = name, .table = "t", .column = name, .type = type});
  }
  const std::string text = DraftText(draft);
  std::vector<std::size_t> type_at, comment_at;
  // The attribute lines follow the first blank line, after the heading. Each ends in a line break,
  // so `end` is always found.
  for (std::size_t start = text.find("\n\n") + 2; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    // The width up to the colon and its first blank, plus any further blanks. For `id` that is 4 +
    // 3 = 7, and for the widest name, of five columns, 7 + 0. No name or value here holds a colon
    // or a bar, so the first match is the right one.
    type_at.push_back(DisplayWidth(line.substr(0, line.find(": ") + 2)) +
                      line.substr(line.find(": ") + 2).find_first_not_of(' '));
    comment_at.push_back(DisplayWidth(line.substr(0, line.find('|'))));
    start = end + 1;
  }
  // Without this count, the sets below would also have one element if only a single line had been
  // looked at.
  ASSERT_EQ(type_at.size(), names.size()) << text;
  EXPECT_EQ(std::set<std::size_t>(type_at.begin(), type_at.end()).size(), 1u) << text;
  EXPECT_EQ(std::set<std::size_t>(comment_at.begin(), comment_at.end()).size(), 1u) << text;
}

}  // namespace
}  // namespace brackwen
