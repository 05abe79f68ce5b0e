#pragma once

// A label: plain text with a font, colour and alignment, or attributed text in runs; one line or
// many (0 = as many as needed), wrapping at its width. Its natural size comes from measuring
// the text; wrapping labels give their height for the width the layout gives them.

#include <array>
#include <optional>
#include <string>

#include "platform/graphics/attributed_text.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/view.h"

namespace ui {

using TextAlignment = gfx::TextAlignment;

class Label : public View {
 public:
  Label();
  explicit Label(const gfx::Rect& frame);

  // Plain text; setting it replaces any attributed text.
  const std::string& text() const { return text_; }
  void setText(std::string text);
  const gfx::Font& font() const { return font_; }
  void setFont(gfx::Font font);
  const gfx::Color& textColor() const { return textColor_; }
  void setTextColor(gfx::Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  long numberOfLines() const { return lines_; }
  void setNumberOfLines(long lines);
  double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
  void setPreferredMaxLayoutWidth(double width);

  // Attributed text set directly, if any; nullopt after setText().
  const std::optional<gfx::AttributedText>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<gfx::AttributedText> text);
  // What is shown: the attributed text, or the plain text in the label's font and colour.
  gfx::AttributedText displayedText() const;

  gfx::Size intrinsicContentSize() const override;
  bool hasHeightForWidth() const override { return lines_ != 1; }
  double intrinsicHeightForWidth(double width) const override;
  gfx::Size sizeThatFits(gfx::Size size) const override;

  // The rectangle the text is drawn in; overridable (padded labels).
  virtual gfx::Rect textRectForBounds(const gfx::Rect& bounds, long numberOfLines) const;
  virtual void drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect);
  void draw(gfx::BitmapContext& context, const gfx::Rect& rect) override;

 protected:
  gfx::Size measure(double maxWidth) const;

 private:
  // Text measurement goes through the font machinery and is by far the dearest step of a layout
  // pass, which asks the same label for the same widths several times; the answers are kept until
  // anything that shapes the text changes.
  struct MeasuredSize {
    double maxWidth = -1.0;  // never a width asked for
    gfx::Size size;
  };

  // Something that decides the natural size changed; forgetMeasurements also drops the sizes
  // measured so far (passed false when the new value equals the old one).
  void changed(bool forgetMeasurements = true);

  mutable std::array<MeasuredSize, 4> measured_{};
  mutable std::size_t nextMeasured_ = 0;

  std::string text_;
  std::optional<gfx::AttributedText> attributed_;
  gfx::Font font_ = gfx::Font::systemFont(17.0);
  gfx::Color textColor_ = gfx::Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  long lines_ = 1;
  double preferredMaxWidth_ = 0.0;
};

}  // namespace ui
