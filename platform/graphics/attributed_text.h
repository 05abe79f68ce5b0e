#pragma once

// Text in runs, each with its own font and colour: what labels show and what settings such as
// titles carry.

#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace gfx {

struct TextRun {
  std::string text;  // UTF-8
  Font font;
  Color color = Color::black();

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

class AttributedText {
 public:
  AttributedText() = default;
  AttributedText(std::string text, Font font, Color color = Color::black());

  AttributedText& append(TextRun run);
  AttributedText& append(const AttributedText& other);

  const std::vector<TextRun>& runs() const { return runs_; }
  // All runs' text, joined.
  std::string string() const;
  bool empty() const;
  // Number of bytes of string().
  std::size_t length() const;

  friend bool operator==(const AttributedText&, const AttributedText&) = default;

 private:
  std::vector<TextRun> runs_;
};

}  // namespace gfx
