// What the user answers, given in advance by the options or at the prompts of a run.
#ifndef BRACKWEN_APP_ANSWERS_H_
#define BRACKWEN_APP_ANSWERS_H_

#include <optional>
#include <string>
#include <vector>

#include "query/given_names.h"

namespace brackwen {

// The answers a run can be given in advance; also what an interactive run answered, so that
// the run can be repeated unattended.
struct Answers {
  bool overwrite = false;
  bool continue_after_errors = false;
  std::optional<std::string> names_file;
  std::vector<ColumnAnswer> maps;
  std::vector<JoinAnswer> joins;
  std::optional<std::string> sql_text;    // the statement as the editor's field would hold it
  std::optional<std::string> connection;  // the data source chosen when no option named one,
                                          // without its password
  bool password = false;  // a password was typed (never kept: it is not for replaying)
  // The user stopped the import at the error limit (No to "Do you wish to continue?").
  bool stopped_at_error_limit = false;
};

}  // namespace brackwen

#endif  // BRACKWEN_APP_ANSWERS_H_
