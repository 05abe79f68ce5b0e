/*
 * Hit-tests the button against its bounds grown evenly toward touchExtSize: a 20-wide button with
 * a 44 extension gains 12 points on each side.
 */
#include "screens/VEKOXUExtButton.h"

bool VEKOXUExtButton::pointInside(gfx::Point point) const {
  gfx::Rect area = bounds();
  const double growX = touchExtSize_.width > area.size.width ? (touchExtSize_.width - area.size.width) / 2 : 0;
  const double growY = touchExtSize_.height > area.size.height ? (touchExtSize_.height - area.size.height) / 2 : 0;
  area = area.insetBy(-growX, -growY);
  return area.contains(point);
}
