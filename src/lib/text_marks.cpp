// Where datastrings stand in a text a person reads, for a page that marks them.
#include <memory>

#include "datastring/marks.h"
#include "lib/handles.h"

// The two vectors match index for index, and nothing changes them once polldeck_marks_find has
// filled them, so a string pointer handed out stays good until polldeck_marks_free.
struct polldeck_marks {
  std::vector<Mark> marks;
  std::vector<std::string> datastrings;  // each mark's prefix and answers
};

namespace {

// Null for a null handle as well as for an i past the last mark. The functions below turn that
// null into their own answer for no such mark: 0, null or -1.
const Mark* markAt(const polldeck_marks* marks, size_t i) {
  return marks && i < marks->marks.size() ? &marks->marks[i] : nullptr;
}

}  // namespace

extern "C" {

int polldeck_marks_find(const char* text, size_t size, polldeck_marks** marks) {
  // A null text is accepted when size is 0. Every failure leaves *marks as the caller had it.
  if ((!text && size) || !marks) return POLLDECK_INVALID;
  try {
    auto found = std::make_unique<polldeck_marks>();
    found->marks = findMarks(bytesOf(text, size));
    found->datastrings.reserve(found->marks.size());
    for (const Mark& mark : found->marks)
      found->datastrings.push_back(mark.datastring.prefix + mark.datastring.answers);
    *marks = found.release();
    return POLLDECK_OK;
  } catch (const std::bad_alloc&) {
    return POLLDECK_NO_MEMORY;
  }
}

void polldeck_marks_free(polldeck_marks* marks) { delete marks; }

size_t polldeck_marks_count(const polldeck_marks* marks) { return marks ? marks->marks.size() : 0; }

size_t polldeck_marks_line(const polldeck_marks* marks, size_t i) {
  const Mark* mark = markAt(marks, i);
  return mark ? mark->line : 0;
}

size_t polldeck_marks_column(const polldeck_marks* marks, size_t i) {
  const Mark* mark = markAt(marks, i);
  return mark ? mark->column : 0;
}

size_t polldeck_marks_length(const polldeck_marks* marks, size_t i) {
  const Mark* mark = markAt(marks, i);
  return mark ? mark->length : 0;
}

const char* polldeck_marks_datastring(const polldeck_marks* marks, size_t i) {
  return markAt(marks, i) ? marks->datastrings[i].c_str() : nullptr;
}

const char* polldeck_marks_number(const polldeck_marks* marks, size_t i) {
  const Mark* mark = markAt(marks, i);
  return mark ? mark->datastring.number.c_str() : nullptr;
}

int polldeck_marks_quoted(const polldeck_marks* marks, size_t i) {
  const Mark* mark = markAt(marks, i);
  // A mark gives 0 or 1 here, so -1 can tell that there is no mark.
  return mark ? mark->quoted : -1;
}

}  // extern "C"
