/*
 * Builds the take-photo hint's child for each orientation. The host's take-photo tip data source
 * is asked first. The built-in portrait or landscape banner is used when there is no host
 * configuration, no data source, or the source returns no view. The container itself gets a
 * 2-point corner radius and clips its child to it.
 */
#include "screens/VEKOXUTakePhotoTipView.h"

#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUTakePhotoLanTipView.h"
#include "screens/VEKOXUTakePhotoPorTipView.h"
#include "trelis/VEKOXUTakePhotoTipViewDataSource.h"

std::shared_ptr<VEKOXUTakePhotoTipView> VEKOXUTakePhotoTipView::tipWithIfPortrait(bool portrait) {
  return std::make_shared<VEKOXUTakePhotoTipView>(portrait);
}

VEKOXUTakePhotoTipView::VEKOXUTakePhotoTipView(bool portrait) {
  setPortrait(portrait);
  layer()->setCornerRadius(2);
  setClipsToBounds(true);
}

ui::ViewPtr VEKOXUTakePhotoTipView::makeChild(bool portrait) {
  ui::ViewPtr child;
  auto config = VEKOXUScreenSettings::hostConfig();
  if (auto dataSource = config ? config->takePhotoTipViewDataSource() : nullptr) {
    child = dataSource->oxuCreateTakePhotoTipView(portrait);
  }
  if (!child) {
    child = portrait ? ui::ViewPtr(std::make_shared<VEKOXUTakePhotoPorTipView>())
                     : ui::ViewPtr(std::make_shared<VEKOXUTakePhotoLanTipView>());
  }
  return child;
}
