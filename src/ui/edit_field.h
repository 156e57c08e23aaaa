// The statement editor's field as a desktop editor holds it.
//
// The field lays its lines out with "\r\n" and is limited in characters of that layout; a
// toolkit's editor buffer holds the same text with "\n" line breaks.
#ifndef BRACKWEN_UI_EDIT_FIELD_H_
#define BRACKWEN_UI_EDIT_FIELD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace brackwen {

// "\r\n" becomes "\n"; a carriage return elsewhere stays.
std::string FieldToEditorText(std::string_view field);

// "\n" becomes "\r\n".
std::string EditorTextToField(std::string_view text);

// The characters of editor text `text` in the field's layout: each line break counts twice.
std::size_t FieldLength(std::string_view text);

// The editor has just inserted the `added` bytes that end at `end` of `text`. Returns where the
// insertion is to be cut back to so that FieldLength(text) stays within `limit`: `end` when it
// fits, never before `end - added`, and never inside a UTF-8 sequence.
std::size_t CutBackTo(std::string_view text, std::size_t end, std::size_t added, std::size_t limit);

}  // namespace brackwen

#endif  // BRACKWEN_UI_EDIT_FIELD_H_
