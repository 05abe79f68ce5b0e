#pragma once

// Reads a laid-out window as the user sees it and lists what is wrong with it: a text that is cut
// (an ellipsis, a line or a part of a letter missing), a text that a container clips, an image,
// button or spinner that a container clips in part, two visible things lying over each other where
// no rule says they may, and anything drawn partly or wholly outside the window or its safe area.
//
// What counts as visible: a text (the part of the label its letters take), an image, a button's
// background or border, a spinner, the camera picture, any view with a background colour or a
// border, and the viewfinder's corner marks (the legs the overlay draws). A view hidden, or faded
// out, shows nothing and neither do its subviews.
//
// What counts as drawn: the whole of such a thing, together with the layers of its own content
// (a camera preview laid past its view), cut only to the views above it that clip, and to itself
// when it clips. The window's edge cuts nothing here, since a thing cut by it is what the check
// looks for; a preview made larger than its view on purpose is not a fault as long as a view
// clips it. Layers that cover the whole window (the page's background, a dimming layer) are
// backdrops, not things that can lie over others, and may reach past the window.
//
// The checker knows no screen: the caller names the parts of its screens (the views and their
// subviews make up a part), and says which part may lie over which.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace layout_check {

// The name of the part a view begins, if it begins one.
using PartNamer = std::function<std::optional<std::string>(const ui::View& view)>;

struct Overlay {
  std::string above;
  std::string below;  // "*": any other part
};

// The corner marks of every viewfinder overlay form a part of this name.
inline constexpr const char* kCornerMarks = "corner marks";

// One line per fault found, empty when the window looks right. Things within one part may lie
// inside a thing of theirs they belong to (a text on its band), never over a sibling.
std::vector<std::string> findLayoutFaults(const ui::Window& window, const PartNamer& partOf,
                                          const std::vector<Overlay>& overlays);

}  // namespace layout_check
