#include "screens/VEKOXUScanTipTable.h"

#include <iterator>

namespace {

constexpr long kWarnRed = 0xDE1C11;
constexpr long kGoodGreen = 0x008814;

constexpr VEKOXUScanTip kTips[] = {
    {"oxu_scan_warning", "no_card", kWarnRed},                // no card
    {"oxu_scan_warning", "too_small_card", kWarnRed},         // card too small
    {"oxu_scan_warning", "oxu_min_gap_ratio", kWarnRed},      // card crosses the edge
    {"oxu_scan_warning", "oxu_card_poor_quality", kWarnRed},  // poor quality
    {"oxu_scan_processing", "hold_phone", kGoodGreen},        // good, hold still
};

}  // namespace

std::optional<VEKOXUScanTip> VEKOXUScanTipTable::tipForWarnCode(long warnCode) {
  if (warnCode < 0 || warnCode >= static_cast<long>(std::size(kTips))) {
    return std::nullopt;
  }
  return kTips[warnCode];
}
