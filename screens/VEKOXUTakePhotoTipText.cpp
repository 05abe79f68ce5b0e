/*
 * Sets a hint label's text. The host's attributed text, when set, is used as it is, and the given
 * size and weight are then ignored.
 */
#include "screens/VEKOXUTakePhotoTipText.h"

#include "screens/VEKOXUScreenSettings.h"

#include "common/VEKOXUCommUtil.h"

void VEKOXUTakePhotoTipText::apply(ui::Label& label, double fontSize, bool bold) {
  auto settings = VEKOXUScreenSettings::uiConfig();
  if (settings->takePhotoTipAttrText()) {
    label.setAttributedText(settings->takePhotoTipAttrText());
    return;
  }
  label.setFont(VEKOXUCommUtil::fontWithSize(fontSize, bold));
  label.setTextColor(settings->takePhotoTipTextColor());
  // A missing localised string leaves the label empty.
  label.setText(VEKOXUCommUtil::localStrForKey("oxu_take_photo_tips").value_or(""));
}
