/*
 * Stores text as a list of runs. Appending copies runs without merging neighbours that share a
 * font and colour. The joined text and its length are recomputed from the runs on each call.
 */
#include "platform/graphics/attributed_text.h"

namespace gfx {

AttributedText::AttributedText(std::string text, Font font, Color color) {
  runs_.push_back({std::move(text), std::move(font), color});
}

AttributedText& AttributedText::append(TextRun run) {
  runs_.push_back(std::move(run));
  return *this;
}

AttributedText& AttributedText::append(const AttributedText& other) {
  runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
  return *this;
}

std::string AttributedText::string() const {
  std::string out;
  for (const TextRun& run : runs_) out += run.text;
  return out;
}

// Empty when no run has any text, even if runs exist.
bool AttributedText::empty() const { return length() == 0; }

std::size_t AttributedText::length() const {
  std::size_t n = 0;
  for (const TextRun& run : runs_) n += run.text.size();
  return n;
}

}  // namespace gfx
