// The build without a line editor (Windows, whose console edits the line itself, and systems
// without libedit): the editor is never active.
#include "platform/line_editor.h"

namespace brackwen {

struct LineEditor::State {};

LineEditor::LineEditor(std::FILE*, std::FILE*) {}

LineEditor::~LineEditor() = default;

LineEditor::Ending LineEditor::ReadLine(std::string_view, std::string& line) {
  line.clear();
  return Ending::kEnd;
}

void LineEditor::Remember(std::string_view) {}

}  // namespace brackwen
