/*
 * Carries out one run from options already parsed and turns its outcome into an exit status.
 * AnswersFromOptions comes first when a statement file is given: it loads the text, and
 * RunCommandLine takes the statement only from `in_advance`, without opening the file itself.
 * RunCommandLine wraps the front end in a new RunState and passes both to the draft or to the
 * import. Code below it ends a run by throwing FatalExit, which is caught here and becomes the
 * returned status.
 */
#include "app/command_line.h"

#include <cstdio>
#include <new>

#include "app/draft_names.h"
#include "app/run_import.h"
#include "diag/fatal.h"
#include "diag/report.h"
#include "namesfile/reader.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "query/editor.h"

namespace brackwen {

bool AnswersFromOptions(const Options& options, Answers& answers, std::string& error) {
  answers.overwrite = options.overwrite;
  answers.continue_after_errors = options.continue_after_errors;
  answers.names_file = options.names_file;
  answers.maps = options.maps;
  answers.joins = options.joins;
  if (options.sql_file) {
    std::string text;
    const bool from_input = *options.sql_file == "-";
    const int failure =
        from_input ? ReadWholeStream(stdin, text) : ReadWholeFile(*options.sql_file, text);
    if (failure != 0) {
      // The answers copied above stay set after this failure; only sql_text is left without a
      // value.
      error =
          "cannot read the statement file " + *options.sql_file + ": " + SystemErrorText(failure);
      return false;
    }
    answers.sql_text = std::move(text);
  }
  return true;
}

int RunCommandLine(const Options& options, Ui& ui, const Answers& in_advance,
                   const RunSettings& settings) {
  RunState run(ui);
  try {
    // The file holds the statement as the editor's field would: the same layout rules apply.
    std::optional<std::string> statement;
    if (in_advance.sql_text) statement = DisplayToStatement(*in_advance.sql_text);
    if (options.draft_names) {
      RunDraftNames(run, options, statement, settings.program);
      return 0;
    }
    // Split options left out get values that change nothing: no hash falls below a test fraction
    // of 0, and every hash, being under 1, passes a sample of 1.
    ImportRequest request{.names_file = options.names_file,
                          .data_source = options.DataSource(),
                          .overwrite = options.overwrite,
                          .continue_after_errors = options.continue_after_errors,
                          .check_only = options.check,
                          .dry_run = options.dry_run,
                          .maps = options.maps,
                          .joins = options.joins,
                          .statement = statement,
                          .preview = options.preview,
                          .offer_preview = settings.offer_preview,
                          .split = {.test_fraction = options.test_fraction.value_or(0),
                                    .sample = options.sample.value_or(1),
                                    .seed = options.seed.value_or(1)},
                          .preview_in_box = settings.preview_in_box,
                          .offer_edit_again = settings.offer_edit_again};
    ImportResult result = RunImport(run, request);
    // With both --check and --dry-run given, only the attributes are printed.
    if (options.check) {
      WriteText(stdout, DescribeAttributes(result.attributes));
    } else if (options.dry_run) {
      WriteText(stdout, result.statement + "\n");
    }
    return 0;
  } catch (const FatalExit& exit) {
    return exit.status();
  } catch (const std::bad_alloc&) {
    // The handler above does not cover exceptions thrown inside this one, so a FatalExit from
    // ReportError needs its own catch.
    try {
      ReportError(run, ERR_NO_MEMORY);
    } catch (const FatalExit& exit) {
      return exit.status();
    }
    return 1;
  }
}

}  // namespace brackwen
