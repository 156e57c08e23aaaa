// A front end that only writes: message boxes and steps go to a stream (standard error) as
// plain lines. It answers no question; unattended runs put an AnsweringUi in front of it.
#ifndef BRACKWEN_FRONTEND_UNATTENDED_PLAIN_UI_H_
#define BRACKWEN_FRONTEND_UNATTENDED_PLAIN_UI_H_

#include <cstdio>

#include "ui/ui.h"

namespace brackwen {

class PlainUi : public Ui {
 public:
  explicit PlainUi(std::FILE* out = stderr) : out_(out) {}

  bool AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                Icon icon) override;
  // The caption on a line of its own, then the text line by line as it stands.
  void Tell(const Subject& subject, std::string_view caption, std::string_view text,
            Icon icon) override;
  Choice ChooseItem(const Subject& subject, std::string_view title,
                    const std::vector<std::string>& lines) override;
  std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                      std::string_view text, std::size_t limit) override;
  std::optional<std::string> ChooseFile(const Subject& subject, std::string_view filter_name,
                                        std::string_view pattern,
                                        std::string_view default_extension) override;
  // Asks nothing: there is no one to type it.
  std::optional<std::string> AskPassword(const Subject& subject, std::string_view caption,
                                         std::string_view text) override;
  bool OpenDocument(const std::string& path) override;
  // One line per step as it starts; the record count once, when the import is done.
  void ShowProgress(int step, long records, bool immediate) override;
  void Close() override;

 protected:
  std::FILE* out_;
  int shown_step_ = -1;
};

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_UNATTENDED_PLAIN_UI_H_
