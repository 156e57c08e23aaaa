// The names of the drafted attributes and the text of the drafted names file.
#include <algorithm>
#include <set>

#include "diag/visible_text.h"
#include "draft/draft.h"
#include "draft/names_text.h"
#include "namesfile/reader.h"

namespace brackwen {
namespace {

// A derived name is cut to this many bytes: a name, not a sentence.
constexpr std::size_t DERIVED_NAME_LIMIT = 200;
// The columns of the layout: names are padded to at most this width, and comments start after
// definitions of at most the other.
constexpr std::size_t NAME_WIDTH = 24;
constexpr std::size_t DEFINITION_WIDTH = 56;

// `text` as a name the names file holds: as it is where it can, else with its blanks tidied.
std::string Holdable(std::string_view text) {
  if (NamesFileWord(text) && !IsClauseName(text)) return std::string(text);
  std::string name;
  for (char c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c == ' ' && (name.empty() || name.back() == ' ')) continue;
    name += c;
  }
  if (name.size() > DERIVED_NAME_LIMIT) {
    name.resize(DERIVED_NAME_LIMIT);
    // Not inside a UTF-8 character.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xc0) == 0x80)
      name.pop_back();
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xc0) name.pop_back();
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "column";
  if (IsClauseName(name)) name += " column";
  return name;
}

std::string Comment(std::string_view text) { return "| " + VisibleText(text) + "\n"; }

// `text` followed by blanks up to `width` columns of a fixed-width font, and at least `gap` of
// them: names in any script line up where a terminal or an editor shows them.
std::string Padded(std::string text, std::size_t width, std::size_t gap) {
  const std::size_t columns = DisplayWidth(text);
  text.append(columns + gap <= width ? width - columns : gap, ' ');
  return text;
}

}  // namespace

void NameAttributes(std::vector<DraftedAttribute>& attributes) {
  std::set<std::string> taken;
  for (DraftedAttribute& a : attributes) {
    std::string name = Holdable(a.column);
    if (taken.count(name) != 0 && !a.table.empty()) name = Holdable(a.table + "." + a.column);
    const std::string base = name;
    for (int n = 2; taken.count(name) != 0; ++n) name = base + " " + std::to_string(n);
    taken.insert(name);
    a.name = std::move(name);
  }
}

std::string DraftText(const Draft& draft) {
  std::vector<std::string> words;
  std::size_t width = 0;
  for (const DraftedAttribute& a : draft.attributes) {
    words.push_back(NamesFileWord(a.name).value_or(a.name));
    width = std::max(width, std::min(DisplayWidth(words.back()) + 1, NAME_WIDTH));
  }
  std::vector<std::string> definitions;
  std::size_t comment_at = 0;
  for (std::size_t i = 0; i < draft.attributes.size(); ++i) {
    definitions.push_back(Padded(words[i] + ":", width + 1, 1) +
                          TypeText(draft.attributes[i].type) + ".");
    // A long definition (a long list) does not push every comment far to the right.
    const std::size_t columns = DisplayWidth(definitions.back());
    if (columns <= DEFINITION_WIDTH) comment_at = std::max(comment_at, columns);
  }
  comment_at += 2;

  // The target on the first line, where a reader of the file looks for it; then what the draft
  // read and what an import with it needs.
  std::string text = Padded(words[draft.target] + ".", comment_at, 2) +
                     Comment("the target attribute: " + draft.target_why) +
                     Comment("A first draft by Brackwen, from " + draft.source + ".") +
                     Comment(
                         "The comment after each attribute says why it has its type: check "
                         "them, and edit what the data cannot tell.");
  if (draft.tables_alone) {
    text += Comment(
        "The tables were read each alone; the import joins them into rows, with a "
        "--join for each table but the target attribute's.");
  }
  if (!draft.left_out.empty()) {
    std::string keys;
    for (const std::string& key : draft.left_out) keys += (keys.empty() ? "" : ", ") + key;
    text += Comment("Left out as equal to the columns they are joined to: " + keys + ".");
  }
  if (!draft.maps.empty() || !draft.joins.empty()) {
    text += Comment("An import needs these options besides the data source:");
    for (const JoinAnswer& join : draft.joins) text += Comment("  " + JoinOption(join));
    for (const ColumnAnswer& map : draft.maps) text += Comment("  " + MapOption(map));
  }
  text += "\n";
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    text += Padded(definitions[i], comment_at, 2) + Comment(draft.attributes[i].type.why);
  }
  return text;
}

}  // namespace brackwen
