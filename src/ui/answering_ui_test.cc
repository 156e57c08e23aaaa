/*
 * Checks how AnsweringUi stands between the questions a run asks and the front end that would show
 * them. It answers from the given Answers where they fit a question's candidates; otherwise it
 * passes the question on or, when the third constructor argument is true, ends with FatalExit or
 * falls back to a default. Each test queues replies in a ScriptedUi and then reads its `events`,
 * so an empty list proves that the front end was not involved. Chosen indexes refer to
 * Subject::candidates, not to the list lines, which are often mere placeholders here. The last
 * tests read given(), which collects the user's answers in the form of options.
 */
#include "ui/answering_ui.h"

#include <gtest/gtest.h>

#include "diag/fatal.h"
#include "ui/scripted_ui.h"

namespace brackwen {
namespace {

Subject ColumnQuestion(const std::string& attribute) {
  return {.topic = Topic::kColumnChoice,
          .attribute = attribute,
          .candidates = {{"orders", "price"}, {"items", "price"}, {"items", "price.net"}}};
}

TEST(AnsweringUi, MapNamesAColumnOrATableColumn) {
  const struct {
    const char* map;
    std::size_t index;
  } cases[] = {
      {"items.price", 1},
      {"orders.price", 0},
      {"price.net", 2},  // no table "price": the whole text is the column
      {"items.price.net", 2},
  };
  for (const auto& c : cases) {
    ScriptedUi front;
    Answers answers;
    answers.maps = {{"cost", c.map}};
    // Unattended mode with no scripted choice: the index can only come from the map.
    AnsweringUi ui(answers, front, true);
    Choice choice = ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"});
    EXPECT_EQ(choice.kind, Choice::kChosen) << c.map;
    EXPECT_EQ(choice.index, c.index) << c.map;
    EXPECT_TRUE(front.events.empty());
  }
}

TEST(AnsweringUi, MapThatNamesNoCandidateListsThem) {
  for (const char* map : {"price", "total", "shop.price"}) {  // "price" is in two tables
    ScriptedUi front;
    Answers answers;
    answers.maps = {{"cost", map}};
    // Not unattended, yet a map that fits nothing still throws instead of falling back to asking
    // the user. "total" is no candidate's column, and "shop.price" fits neither as table and
    // column nor as a whole column name.
    AnsweringUi ui(answers, front, false);
    EXPECT_THROW(ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"}), FatalExit);
    ASSERT_EQ(front.events.size(), 1u);
    EXPECT_EQ(front.events[0].text,
              std::string("--map cost=") + map +
                  " names no single column that attribute `cost' can take.\n"
                  "The candidates are:\n  orders.price\n  items.price\n  items.price.net");
  }
}

TEST(AnsweringUi, BatchNamesTheOptionThatWouldAnswer) {
  ScriptedUi front;
  AnsweringUi ui(Answers{}, front, true);
  EXPECT_THROW(ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"}), FatalExit);
  EXPECT_EQ(front.events.at(0).caption, "Unattended Run");
  EXPECT_EQ(front.events.at(0).text,
            "No column chosen for attribute `cost'.\nAdd --map cost=COLUMN to answer it.\n"
            "The candidates are:\n  orders.price\n  items.price\n  items.price.net");

  // Without candidates the message ends after the advice, with no empty list. This is the second
  // event because `front` is shared with the question above.
  Subject key{.topic = Topic::kKeyColumn, .table = "visits", .column = "weight"};
  EXPECT_THROW(ui.ChooseItem(key, "Key for visits?", {}), FatalExit);
  EXPECT_EQ(front.events.at(1).text,
            "No key column given to join table visits.\n"
            "Add --join visits.KEY=OTHER.COLUMN to answer it.");
}

TEST(AnsweringUi, JoinAnswersProposalKeyAndEquality) {
  ScriptedUi front;
  Answers answers;
  answers.joins = {{"visits", "case_id", "cases", "id"}};
  AnsweringUi ui(answers, front, true);
  // A proposal carries both sides of a join, here the other table's column first and the joined
  // table's key second.
  Subject proposal{.topic = Topic::kKeyProposal, .table = "visits", .column = "id"};
  proposal.candidates = {{"cases", "id"}, {"visits", "id"}};
  // The option joins visits by case_id, so a proposal keyed on visits.id is declined although
  // cases.id matches; only the pair that agrees on both sides gets a yes.
  EXPECT_FALSE(ui.AskYesNo(proposal, "User Input Needed", "?", Icon::kNone));
  proposal.candidates = {{"cases", "id"}, {"visits", "case_id"}};
  EXPECT_TRUE(ui.AskYesNo(proposal, "User Input Needed", "?", Icon::kNone));

  Subject key{.topic = Topic::kKeyColumn, .table = "visits", .column = "weight"};
  // The key question takes the left side of visits.case_id=cases.id, which is candidate 1.
  key.candidates = {{"visits", "visit_id"}, {"visits", "case_id"}};
  EXPECT_EQ(ui.ChooseItem(key, "Key for visits?", {"x", "y"}).index, 1u);
  Subject equal{.topic = Topic::kEqualColumn, .table = "visits", .column = "case_id"};
  // Table and column must both match: other.id has only the right column and cases.outcome only
  // the right table, which leaves index 1.
  equal.candidates = {{"other", "id"}, {"cases", "id"}, {"cases", "outcome"}};
  EXPECT_EQ(ui.ChooseItem(equal, "case_id = ?", {"x", "y", "z"}).index, 1u);
  EXPECT_TRUE(front.events.empty());
}

TEST(AnsweringUi, JoinThatNamesNoCandidateListsThem) {
  ScriptedUi front;
  Answers answers;
  answers.joins = {{"visits", "case_id", "cases", "id"}};
  // As with maps, a join option that does not fit is fatal even when a user could be asked. Each
  // half of the option is checked by its own question, so the two calls fail with different
  // messages.
  AnsweringUi ui(answers, front, false);
  Subject key{.topic = Topic::kKeyColumn, .table = "visits", .column = "weight"};
  key.candidates = {{"visits", "visit_id"}};
  EXPECT_THROW(ui.ChooseItem(key, "Key for visits?", {"visit_id"}), FatalExit);
  Subject equal{.topic = Topic::kEqualColumn, .table = "visits", .column = "case_id"};
  equal.candidates = {{"cases", "outcome"}};
  EXPECT_THROW(ui.ChooseItem(equal, "case_id = ?", {"outcome"}), FatalExit);
  EXPECT_EQ(front.Messages(),
            (std::vector<std::string>{
                "Unattended Run: --join visits.case_id=cases.id: visits.case_id is not among the "
                "columns offered as the key of visits.\nThe candidates are:\n  visits.visit_id",
                "Unattended Run: --join visits.case_id=cases.id: cases.id is not among the "
                "columns offered to equal visits.case_id.\nThe candidates are:\n  cases.outcome"}));
}

TEST(AnsweringUi, PromptOfAListIsShownOnlyWhenTheUserMustAnswer) {
  ScriptedUi front;
  // One reply is enough, since only the question about `size` may reach the front end.
  front.choices = {{Choice::kChosen, 0}};
  Answers answers;
  answers.maps = {{"cost", "orders.price"}};
  AnsweringUi ui(answers, front, false);
  // The prompt is held back until it is known whether its question needs the user. The map answers
  // for `cost`, so neither appears.
  ui.Tell("User Input Needed", "Select field [table] for cost", Icon::kWarning);
  ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"});
  EXPECT_TRUE(front.events.empty());

  ui.Tell("User Input Needed", "Select field [table] for size", Icon::kWarning);
  ui.ChooseItem(ColumnQuestion("size"), "size = ?", {"a", "b", "c"});
  // Exactly two events show that the prompt for `cost` was dropped, not merely delayed until the
  // next question was asked.
  ASSERT_EQ(front.events.size(), 2u);
  EXPECT_EQ(front.events[0].text, "Select field [table] for size");
  EXPECT_EQ(front.events[1].kind, "choose");
}

TEST(AnsweringUi, BatchDefaultsOfYesNoQuestions) {
  const struct {
    Topic topic;
    bool overwrite;
    bool answer;
    // Whether the front end gets an event along with the default answer. Declining to overwrite,
    // stopping at the error limit and ending the selection are reported; the other defaults stay
    // silent.
    bool shown;
  } cases[] = {
      {Topic::kDataFileExists, false, false, true}, {Topic::kDataFileExists, true, true, false},
      {Topic::kErrorLimit, false, false, true},     {Topic::kKeyProposal, false, false, false},
      {Topic::kSeeStatement, false, false, false},  {Topic::kStopSelecting, false, true, true},
  };
  for (const auto& c : cases) {
    ScriptedUi front;
    Answers answers;
    answers.overwrite = c.overwrite;
    AnsweringUi ui(answers, front, true);
    EXPECT_EQ(ui.AskYesNo({.topic = c.topic}, "Caption", "Text", Icon::kWarning), c.answer);
    EXPECT_EQ(front.events.size(), c.shown ? 1u : 0u);
  }
}

TEST(AnsweringUi, InteractiveAnswersAreRecordedForReplay) {
  ScriptedUi front;
  front.yes_no = {true};
  // Replies are used in the order of the questions: items.price for `cost`, then visits.cid as the
  // key, then cases.id as its equal.
  front.choices = {{Choice::kChosen, 1}, {Choice::kChosen, 0}, {Choice::kChosen, 1}};
  front.edits = {"SELECT 1;"};
  AnsweringUi ui(Answers{}, front, false);
  EXPECT_TRUE(ui.AskYesNo({.topic = Topic::kDataFileExists}, "Warning", "x", Icon::kWarning));
  ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"});
  Subject key{.topic = Topic::kKeyColumn, .table = "visits", .candidates = {{"visits", "cid"}}};
  ui.ChooseItem(key, "Key for visits?", {"cid"});
  Subject equal{.topic = Topic::kEqualColumn,
                .table = "visits",
                .column = "cid",
                .candidates = {{"a", "x"}, {"cases", "id"}}};
  ui.ChooseItem(equal, "cid = ?", {"x", "id"});
  // The text that comes back from the editor is recorded, not the one offered to it.
  ui.EditText({.topic = Topic::kEditStatement}, "SQL SELECT Statement", "SELECT 2;", 32767);

  const Answers& given = ui.given();
  EXPECT_TRUE(given.overwrite);
  ASSERT_EQ(given.maps.size(), 1u);
  EXPECT_EQ(given.maps[0].column_text, "items.price");
  // The key question and the equality question together make one join, visits.cid=cases.id.
  ASSERT_EQ(given.joins.size(), 1u);
  EXPECT_EQ(given.joins[0].key, "cid");
  EXPECT_EQ(given.joins[0].other_table, "cases");
  EXPECT_EQ(given.joins[0].other_column, "id");
  EXPECT_EQ(given.sql_text, "SELECT 1;");
}

// A password is passed through, never kept: the replay only learns that one was typed.
TEST(AnsweringUi, PasswordsAreAskedOnlyInteractivelyAndNotKept) {
  const Subject subject{.topic = Topic::kPassword};
  {
    ScriptedUi front;
    AnsweringUi ui(Answers{}, front, true);
    // Unattended, the caller gets no password and the front end gets a message instead of a
    // password question.
    EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), std::nullopt);
    EXPECT_TRUE(front.Of("password").empty());
    EXPECT_EQ(front.Messages(),
              std::vector<std::string>{"Unattended Run: An unattended run asks for no password: "
                                       "it takes one from BRACKWEN_PASSWORD."});
  }
  {
    ScriptedUi front;
    // The first reply stands for a user who gives no password, which must leave the flag in
    // given() unset; the second sets it.
    front.passwords = {std::nullopt, "s3cret"};
    AnsweringUi ui(Answers{}, front, false);
    EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), std::nullopt);
    EXPECT_FALSE(ui.given().password);
    EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), "s3cret");
    EXPECT_TRUE(ui.given().password);
  }
  {
    ScriptedUi front;
    front.choices = {{Choice::kChosen, 0}};
    front.edits = {"DSN=sales;UID=ann;PWD=s3cret"};
    AnsweringUi ui(Answers{}, front, false);
    EXPECT_EQ(ui.ChooseDataSource({}), "DSN=sales;UID=ann;PWD=s3cret");
    // The caller receives the full connection string, while the recorded one has lost its PWD part
    // and only the flag tells that there was one.
    EXPECT_EQ(ui.given().connection, "DSN=sales;UID=ann");
    EXPECT_TRUE(ui.given().password);
  }
}

}  // namespace
}  // namespace brackwen
