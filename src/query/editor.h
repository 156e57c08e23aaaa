// The statement editor: the user may look at the SELECT statement and change it before it runs.
#ifndef BRACKWEN_QUERY_EDITOR_H_
#define BRACKWEN_QUERY_EDITOR_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "diag/run_state.h"

namespace brackwen {

// The most characters the editor holds.
inline constexpr std::size_t EDIT_LIMIT = 32767;

// The editor's layout of a statement: every tab becomes eight spaces, every line feed a carriage
// return and a line feed.
std::string StatementToDisplay(std::string_view statement);

// The statement's layout of the editor's text: carriage returns are dropped (the character after
// one is taken as it stands, so of two in a row the second stays), and a line that starts with
// spaces starts with one tab instead. Never longer than `display`.
std::string DisplayToStatement(std::string_view display);

// Shows `statement` in the editor. OK replaces it with the edited text, Cancel leaves it byte for
// byte. A statement whose display form exceeds EDIT_LIMIT is not opened at all: the user is told
// and it stays as built, since a cut text would lose its tail on OK.
void EditStatement(RunState& run, std::string& statement);

}  // namespace brackwen

#endif  // BRACKWEN_QUERY_EDITOR_H_
