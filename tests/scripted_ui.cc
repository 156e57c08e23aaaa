/*
 * Plays the user in tests: each call is appended to events, and a call that needs an answer takes
 * the next one from the scripted queue of its kind. Tests fill the queues beforehand and inspect
 * events afterwards, directly or through Of and Messages. A question with no answer left throws
 * Unanswered, so an unexpected prompt ends the run instead of waiting.
 */
#include "scripted_ui.h"

namespace brackwen {
namespace {

// Removes and returns the front answer, so answers are used in the order they were queued; `what`
// names the prompt in the exception.
template <typename T>
T Take(std::deque<T>& queue, const std::string& what) {
  if (queue.empty()) throw ScriptedUi::Unanswered("no scripted answer for " + what);
  T answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

}  // namespace

// Copies the events whose kind matches exactly, in call order; the result is empty if there are
// none.
std::vector<ScriptedUi::Event> ScriptedUi::Of(const std::string& kind) const {
  std::vector<Event> out;
  for (const Event& e : events) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

std::vector<std::string> ScriptedUi::Messages() const {
  std::vector<std::string> out;
  for (const Event& e : events) {
    // Other kinds are left out; a caption "Error" with the text "No table" becomes "Error: No
    // table".
    if (e.kind == "tell" || e.kind == "ask") out.push_back(e.caption + ": " + e.text);
  }
  return out;
}

bool ScriptedUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                          Icon icon) {
  // Recorded before the answer is taken, so the question is in events even when Take throws.
  events.push_back({.kind = "ask",
                    .caption = std::string(caption),
                    .text = std::string(text),
                    .icon = icon,
                    .subject = subject});
  return Take(yes_no, "question " + std::string(caption) + ": " + std::string(text));
}

void ScriptedUi::Tell(const Subject& subject, std::string_view caption, std::string_view text,
                      Icon icon) {
  events.push_back({.kind = "tell",
                    .caption = std::string(caption),
                    .text = std::string(text),
                    .icon = icon,
                    .subject = subject});
}

Choice ScriptedUi::ChooseItem(const Subject& subject, std::string_view title,
                              const std::vector<std::string>& lines) {
  // The offered lines are kept too, so a test can check what the list contained.
  events.push_back(
      {.kind = "choose", .caption = std::string(title), .subject = subject, .lines = lines});
  return Take(choices, "list " + std::string(title));
}

// The last argument is neither recorded nor applied to the scripted answer.
std::optional<std::string> ScriptedUi::EditText(const Subject& subject, std::string_view title,
                                                std::string_view text, std::size_t) {
  events.push_back({.kind = "edit",
                    .caption = std::string(title),
                    .text = std::string(text),
                    .subject = subject});
  return Take(edits, "editor " + std::string(title));
}

std::optional<std::string> ScriptedUi::ChooseFile(const Subject& subject,
                                                  std::string_view filter_name, std::string_view,
                                                  std::string_view) {
  // The filter name stands in as the caption; the other two texts are dropped.
  events.push_back({.kind = "file", .caption = std::string(filter_name), .subject = subject});
  return Take(files, "file " + std::string(filter_name));
}

std::optional<std::string> ScriptedUi::AskPassword(const Subject& subject, std::string_view caption,
                                                   std::string_view text) {
  // Only the prompt is recorded, not the password that is returned.
  events.push_back({.kind = "password",
                    .caption = std::string(caption),
                    .text = std::string(text),
                    .subject = subject});
  return Take(passwords, "password " + std::string(caption));
}

// Opens nothing: the path is recorded as the event's text, and the result is a plain field, not a
// queue, so it stays the same for each call until a test changes it.
bool ScriptedUi::OpenDocument(const std::string& path) {
  events.push_back({.kind = "open", .text = path});
  return open_document_result;
}

void ScriptedUi::ShowProgress(int step, long records, bool) {
  // Each report adds its own event, so the sequence of steps and record counts can be checked.
  events.push_back({.kind = "progress", .step = step, .records = records});
}

// Being an event like the rest, closing can be checked for its place among the other calls.
void ScriptedUi::Close() { events.push_back({.kind = "close"}); }

}  // namespace brackwen
