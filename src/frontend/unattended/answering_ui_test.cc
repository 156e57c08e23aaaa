/*
 * Runs an AnsweringUi in front of a ScriptedUi, which hands out answers prepared in its lists and
 * keeps what reaches it as events. Constructed with true, the AnsweringUi works unattended: a
 * missing answer is noted, a provisional one is returned, and QuestionsDone ends the run with a
 * FatalExit after telling the front end which options to add. Constructed with false, it passes
 * questions on and gathers the replies in given(), from which a replay can be written. Each test
 * builds its own pair, because both objects carry state from one question to the next.
 */
#include "frontend/unattended/answering_ui.h"

#include <gtest/gtest.h>

#include <functional>

#include "diag/fatal.h"
#include "diag/shell_quote.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

// Both tables have a column `price', so the index of the answer tells which table was preferred: 0
// is orders.price, 1 is items.price. The main table is left unset, and a test that needs one fills
// it in.
Subject ColumnQuestion(const std::string& attribute) {
  return {.topic = Topic::kColumnChoice,
          .attribute = attribute,
          .candidates = {{"orders", "price"}, {"items", "price"}, {"items", "price.net"}}};
}

// Turns the exit into a number that a test can compare. A call that returns normally gives 0, so
// expecting 1 also proves that the FatalExit was thrown; an exception of another type passes
// through and fails the test.
int StatusOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FatalExit& e) {
    return e.status();
  }
  return 0;
}

// Unattended, each column and join question without an answer is noted and answered
// provisionally, so that the questions after it are found too; the run ends before anything is
// written, naming every option to add.
TEST(AnsweringUi, BatchListsEveryMissingAnswerAtTheEnd) {
  // No answers are prepared here, since an unattended run must not put a question to the front
  // end.
  ScriptedUi front;
  AnsweringUi ui(front, true);
  Subject birth = ColumnQuestion("birth date");
  birth.main_table = "items";
  ui.Tell(birth, "User Input Needed", "Select field [table] for birth date", Icon::kWarning);
  // The provisional column keeps to the main table, where it needs no join.
  EXPECT_EQ(ui.ChooseItem(birth, "birth date = ?", {"a", "b", "c"}).index, 1u);
  // Has the same candidates as the question before it, which is why the expected message says `one
  // of the same' instead of repeating the list.
  Subject size = ColumnQuestion("size");
  size.main_table = "items";
  EXPECT_EQ(ui.ChooseItem(size, "size = ?", {"a", "b", "c"}).index, 1u);

  // No column question was asked for `weight', so its column is not a provisional one and the join
  // of visits has to be listed.
  Subject key{.topic = Topic::kKeyColumn,
              .attribute = "weight",
              .table = "visits",
              .column = "weight",
              .main_table = "items",
              .candidates = {{"visits", "visit_id"}, {"visits", "case id"}}};
  // The index is left open: whichever key is taken provisionally, the message lists both
  // candidates.
  EXPECT_EQ(ui.ChooseItem(key, "Key for visits?", {"x", "y"}).kind, Choice::kChosen);
  // The other half of the same join. Key and equal column together make one --join option, so the
  // message names visits once, although two questions were asked about it.
  Subject equal{.topic = Topic::kEqualColumn,
                .attribute = "weight",
                .table = "visits",
                .column = "visit_id",
                .main_table = "items",
                .candidates = {{"orders", "id"}, {"items", "id"}}};
  // The chain ends in the main table rather than raise questions of its own.
  EXPECT_EQ(ui.ChooseItem(equal, "visit_id = ?", {"x", "y"}).index, 1u);
  // A join that only a provisional column brought in is not listed.
  Subject guessed_key = key;
  // The attribute `size' was answered provisionally above. With its real column the table orders
  // may not be needed, so asking for this join could mislead the user.
  guessed_key.attribute = "size";
  guessed_key.table = "orders";
  ui.ChooseItem(guessed_key, "Key for orders?", {"x", "y"});
  // Up to here nothing may have reached the front end, neither the prompt told at the start nor a
  // question; the message comes out in one piece below.
  EXPECT_TRUE(front.events.empty());

  EXPECT_EQ(StatusOf([&] { ui.QuestionsDone(); }), 1);
  // The name with a space goes through ShellQuote, so the test holds whichever quotes that
  // function chooses; `size' needs none and is spelled out.
  EXPECT_EQ(front.Messages(),
            std::vector<std::string>{
                "Unattended Run: The import needs answers that no option gives. Add:\n"
                "  --map " +
                ShellQuote("birth date=COLUMN") +
                "\n"
                "      the column of attribute `birth date', one of orders: price; "
                "items: price, price.net\n"
                "  --map size=COLUMN\n"
                "      the column of attribute `size', one of the same\n"
                "  --join visits.KEY=OTHER.COLUMN\n"
                "      the key of table visits, one of visits: visit_id, case id\n"
                "A column chosen outside table items may need a --join for its table as well."});
}

// Names from the names file and the database reach the front end with every character that a
// terminal would obey, or a reader could not see, made visible; so does any other text.
TEST(AnsweringUi, NamesFromOutsideReachTheFrontEndVisibly) {
  Subject question{
      .topic = Topic::kColumnChoice,
      .attribute = "am\x1b[2Jount",
      .main_table = "orders",
      .candidates = {
          {"orders", "a\x1b[2Jb"}, {"orders", "two\nlines"}, {"orders\xe2\x80\xae", "\xff\xfe"}}};
  ScriptedUi front;
  AnsweringUi batch(front, true);
  batch.ChooseItem(question, "am\x1b[2Jount = ?", {"a", "b", "c"});
  EXPECT_EQ(StatusOf([&] { batch.QuestionsDone(); }), 1);
  // The option is shown with the escaped name, which is not the name itself. Copied as it stands
  // it would not match the attribute, hence the remark in brackets.
  EXPECT_EQ(front.Messages(),
            std::vector<std::string>{
                "Unattended Run: The import needs answers that no option gives. Add:\n"
                "  --map am\\x1b[2Jount=COLUMN (which cannot be typed as shown)\n"
                "      the column of attribute `am\\x1b[2Jount', one of orders: a\\x1b[2Jb, "
                "two\\x0alines; orders\\u202e: \\xff\\xfe\n"
                "A column chosen outside table orders may need a --join for its table as well."});

  // The second half asks interactively, where captions, texts and list lines each take their own
  // way to the front end.
  ScriptedUi asked;
  asked.choices = {{Choice::kChosen, 0}};
  asked.yes_no = {false};
  AnsweringUi ui(asked, false);
  // In a message text the line break stays, as it lays out the text, while the other control
  // characters are escaped. The literal is split before `end' because a hex escape would otherwise
  // take the `e' as a further digit.
  ui.Tell(Subject{}, "Caption\x07",
          "line one\nname \x1b]0;x\x07 \xe2\x81\xa6"
          "end",
          Icon::kNone);
  // The bytes c2 9b encode U+009B, which some terminals obey like escape and `['. The literal is
  // split so that the `2' is not read as part of the escape.
  ui.AskYesNo(Subject{}, "Q",
              "a\xc2\x9b"
              "2Jb?",
              Icon::kNone);
  // The accented letter must come through unchanged: escaping is for what cannot be seen, not for
  // everything outside ASCII.
  ui.ChooseItem(question, "Pick \x1b", {"a\x1b[2Jb [orders]", "caf\xc3\xa9"});
  // The extra parentheses are needed because the macro would split its arguments at the comma
  // between the two strings; braces do not protect it.
  EXPECT_EQ(asked.Messages(),
            (std::vector<std::string>{"Caption\\x07: line one\nname \\x1b]0;x\\x07 \\u2066end",
                                      "Q: a\\xc2\\x9b2Jb?"}));
  // Must be an ASSERT: the lines below index the first element, which would not exist if the list
  // had not been asked.
  ASSERT_EQ(asked.Of("choose").size(), 1u);
  EXPECT_EQ(asked.Of("choose")[0].caption, "Pick \\x1b");
  EXPECT_EQ(asked.Of("choose")[0].lines,
            (std::vector<std::string>{"a\\x1b[2Jb [orders]", "caf\xc3\xa9"}));
}

// The main table follows from the column of the target attribute. While that is a guess, a list of
// joins would rest on the guess too, so the message asks for the one --map and a second run.
TEST(AnsweringUi, BatchWithoutTheTargetsColumnCannotKnowTheJoins) {
  ScriptedUi front;
  AnsweringUi ui(front, true);
  EXPECT_EQ(ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"}).index, 0u);
  // Its main table, orders, comes from the provisional answer 0 above. The expected message
  // therefore has no --join for visits.
  Subject key{.topic = Topic::kKeyColumn,
              .attribute = "weight",
              .table = "visits",
              .main_table = "orders",
              .candidates = {{"visits", "visit_id"}}};
  ui.ChooseItem(key, "Key for visits?", {"visit_id"});
  EXPECT_EQ(StatusOf([&] { ui.QuestionsDone(); }), 1);
  EXPECT_EQ(front.Messages(),
            std::vector<std::string>{
                "Unattended Run: The import needs answers that no option gives. Add:\n"
                "  --map cost=COLUMN\n"
                "      the column of attribute `cost', one of orders: price; items: price, "
                "price.net\n"
                "Which tables need a --join depends on the column of the target attribute "
                "`cost': run again with its --map to find out."});
}

// Without candidates there is nothing to answer provisionally, so the run ends inside ChooseItem
// and QuestionsDone is not reached. The closing sentence warns that later questions remain
// unknown.
TEST(AnsweringUi, BatchStopsWhereAQuestionOffersNothing) {
  ScriptedUi front;
  AnsweringUi ui(front, true);
  Subject key{.topic = Topic::kKeyColumn, .attribute = "w", .table = "visits", .column = "w"};
  EXPECT_EQ(StatusOf([&] { ui.ChooseItem(key, "Key for visits?", {}); }), 1);
  EXPECT_EQ(front.Messages(),
            std::vector<std::string>{
                "Unattended Run: The import needs answers that no option gives. Add:\n"
                "  --join visits.KEY=OTHER.COLUMN\n"
                "      the key of table visits, but none is offered\n"
                "The run could not go on past the last question, so more may be needed."});
}

TEST(AnsweringUi, PromptOfAListIsShownOnlyWhenTheUserMustAnswer) {
  // Unattended, a provisional answer needs no prompt.
  ScriptedUi unattended;
  AnsweringUi batch(unattended, true);
  Subject key{.topic = Topic::kKeyColumn, .table = "visits", .candidates = {{"visits", "case_id"}}};
  batch.Tell(key, "User Input Needed", "Please choose the column in visits", Icon::kWarning);
  batch.ChooseItem(key, "Key for visits?", {"case_id"});
  EXPECT_TRUE(unattended.events.empty());

  // Interactively the prompt must arrive, and before its list, or the user would choose without
  // knowing what for.
  ScriptedUi front;
  front.choices = {{Choice::kChosen, 0}};
  AnsweringUi ui(front, false);

  // Held back by its subject, not by its caption.
  ui.Tell({}, "User Input Needed", "A message", Icon::kWarning);
  // Has the same caption as the message before it; the subject's topic is what marks it as the
  // prompt of a list.
  ui.Tell(ColumnQuestion("size"), "User Input Needed", "Select field [table] for size",
          Icon::kWarning);
  ui.ChooseItem(ColumnQuestion("size"), "size = ?", {"a", "b", "c"});
  ASSERT_EQ(front.events.size(), 3u);
  EXPECT_EQ(front.events[0].text, "A message");
  EXPECT_EQ(front.events[1].text, "Select field [table] for size");
  EXPECT_EQ(front.events[1].subject.topic, Topic::kColumnChoice);
  EXPECT_EQ(front.events[2].kind, "choose");
}

TEST(AnsweringUi, BatchDefaultsOfYesNoQuestions) {
  // `shown' says whether the front end sees an event for the question. A refusal or consent that
  // needs no notice stays silent, while the error limit and the end of selecting are reported.
  const struct {
    Topic topic;
    bool answer;
    bool shown;
  } cases[] = {
      // Without --overwrite the run goes on to find what else it lacks (see below).
      {Topic::kDataFileExists, true, false}, {Topic::kErrorLimit, false, true},
      {Topic::kKeyProposal, false, false},   {Topic::kSeeStatement, false, false},
      {Topic::kStopSelecting, true, true},
  };
  for (const auto& c : cases) {
    // A new pair for each case, so that the event count belongs to one question.
    ScriptedUi front;
    AnsweringUi ui(front, true);
    EXPECT_EQ(ui.AskYesNo({.topic = c.topic}, "Caption", "Text", Icon::kWarning), c.answer);
    EXPECT_EQ(front.events.size(), c.shown ? 1u : 0u);
  }
}

TEST(AnsweringUi, BatchNamesAMissingOverwriteWithTheOtherAnswers) {
  ScriptedUi front;
  AnsweringUi ui(front, true);
  // Answering yes is provisional and overwrites nothing: it lets the run reach the column
  // question, and QuestionsDone still ends it with status 1.
  EXPECT_TRUE(ui.AskYesNo({.topic = Topic::kDataFileExists}, "Warning", "x", Icon::kWarning));
  ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"});
  EXPECT_EQ(StatusOf([&] { ui.QuestionsDone(); }), 1);
  EXPECT_EQ(front.Messages(),
            std::vector<std::string>{
                "Unattended Run: The import needs answers that no option gives. Add:\n"
                "  --overwrite\n"
                "      the consent to replace the data file that exists\n"
                "  --map cost=COLUMN\n"
                "      the column of attribute `cost', one of orders: price; items: price, "
                "price.net\n"
                "Which tables need a --join depends on the column of the target attribute `cost': "
                "run again with its --map to find out."});
}

// The data file and the test file both exist: one --overwrite answers both, named once.
TEST(AnsweringUi, BatchNamesOneOverwriteForTheDataAndTestFiles) {
  ScriptedUi front;
  AnsweringUi ui(front, true);
  // Both questions carry the same topic and differ in their text. The second must not add another
  // --overwrite, but the explanation has to mention both files.
  EXPECT_TRUE(ui.AskYesNo({.topic = Topic::kDataFileExists}, "Warning",
                          "Data file already exists\nContinue?", Icon::kWarning));
  EXPECT_TRUE(ui.AskYesNo({.topic = Topic::kDataFileExists}, "Warning",
                          "Test file already exists\nContinue?", Icon::kWarning));
  EXPECT_EQ(StatusOf([&] { ui.QuestionsDone(); }), 1);
  EXPECT_EQ(front.Messages(),
            std::vector<std::string>{
                "Unattended Run: The import needs answers that no option gives. Add:\n"
                "  --overwrite\n"
                "      the consent to replace the data file and the test file"});
}

TEST(AnsweringUi, InteractiveAnswersAreRecordedForReplay) {
  ScriptedUi front;
  // The prepared answers are used up in the order of the calls below, so moving a question means
  // moving its answer: the choices 1, 0, 1 give items.price, the key cid and cases.id.
  front.yes_no = {true, false};
  front.choices = {{Choice::kChosen, 1}, {Choice::kChosen, 0}, {Choice::kChosen, 1}};
  front.edits = {"SELECT 1;"};
  AnsweringUi ui(front, false);
  EXPECT_TRUE(ui.AskYesNo({.topic = Topic::kDataFileExists}, "Warning", "x", Icon::kWarning));
  EXPECT_FALSE(ui.AskYesNo({.topic = Topic::kErrorLimit}, "Error Limit", "x", Icon::kNone));
  ui.ChooseItem(ColumnQuestion("cost"), "cost = ?", {"a", "b", "c"});
  Subject key{.topic = Topic::kKeyColumn, .table = "visits", .candidates = {{"visits", "cid"}}};
  ui.ChooseItem(key, "Key for visits?", {"cid"});
  Subject equal{.topic = Topic::kEqualColumn,
                .table = "visits",
                .column = "cid",
                .candidates = {{"a", "x"}, {"cases", "id"}}};
  ui.ChooseItem(equal, "cid = ?", {"x", "id"});
  // Offers one statement and gets another back, which shows that the edited text is recorded and
  // not the one offered.
  ui.EditText({.topic = Topic::kEditStatement}, "SQL SELECT Statement", "SELECT 2;", 32767);

  const Answers& given = ui.given();
  EXPECT_TRUE(given.overwrite);
  ASSERT_EQ(given.maps.size(), 1u);
  EXPECT_EQ(given.maps[0].column_text, "items.price");
  // The key and the equal column came from two questions, yet form a single join for visits.
  ASSERT_EQ(given.joins.size(), 1u);
  EXPECT_EQ(given.joins[0].key, "cid");
  EXPECT_EQ(given.joins[0].other_table, "cases");
  EXPECT_EQ(given.joins[0].other_column, "id");
  EXPECT_EQ(given.sql_text, "SELECT 1;");
  EXPECT_TRUE(given.stopped_at_error_limit);  // worth a line that runs it again
}

// A password is passed through, never kept: the replay only learns that one was typed.
TEST(AnsweringUi, PasswordsAreAskedOnlyInteractivelyAndNotKept) {
  const Subject subject{.topic = Topic::kPassword};
  {
    ScriptedUi front;
    AnsweringUi ui(front, true);
    // Returns no password instead of ending the run; the message tells where an unattended run
    // takes one from.
    EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), std::nullopt);
    EXPECT_TRUE(front.Of("password").empty());
    EXPECT_EQ(front.Messages(),
              std::vector<std::string>{"Unattended Run: An unattended run asks for no password: "
                                       "it takes one from BRACKWEN_PASSWORD."});
  }
  {
    ScriptedUi front;
    // The first entry stands for a user who gives up, which must not count as a typed password.
    front.passwords = {std::nullopt, "s3cret"};
    AnsweringUi ui(front, false);
    EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), std::nullopt);
    EXPECT_FALSE(ui.given().password);
    EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), "s3cret");
    EXPECT_TRUE(ui.given().password);
  }
  {
    ScriptedUi front;
    // With no data sources listed, choice 0 leads on to the edit, whose text comes back as a
    // connection string.
    front.choices = {{Choice::kChosen, 0}};
    front.edits = {"DSN=sales;UID=ann;PWD=s3cret"};
    AnsweringUi ui(front, false);
    EXPECT_EQ(ui.ChooseDataSource({}), (DataSourceChoice{DataSourceChoice::kConnectionString,
                                                         "DSN=sales;UID=ann;PWD=s3cret"}));
    // The caller received the whole string, as it needs the password to connect; the record drops
    // the PWD part and keeps the rest.
    EXPECT_EQ(ui.given().connection, "DSN=sales;UID=ann");
    EXPECT_TRUE(ui.given().password);
  }
  {
    // A password typed beside the data source (the desktop's field) is not kept either.
    struct PasswordField : ScriptedUi {
      // Overridden to return a data source and its password together, which the prepared lists do
      // not express.
      std::optional<DataSourceChoice> ChooseDataSource(
          const std::vector<DataSourceEntry>&) override {
        return DataSourceChoice{DataSourceChoice::kDsn, "sales", "s3cret"};
      }
    } front;
    AnsweringUi ui(front, false);
    EXPECT_EQ(ui.ChooseDataSource({})->password, "s3cret");
    // The bare name is recorded in the form of a connection string, without the password.
    EXPECT_EQ(ui.given().connection, "DSN=sales");
    EXPECT_TRUE(ui.given().password);
  }
}

}  // namespace
}  // namespace brackwen
