/*
 * Maps card type and card side numbers to their text names by indexing fixed tables of texts. Any
 * number outside a table's range yields an empty string.
 */
#include "trelis/VEKOXUReqConfig.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 12> kCardTypeTexts = {
    "ID_CARD", "DRIVING_LICENSE", "UMID", "SSS",     "TIN",      "PASSPORT",
    "VOTERID", "NATIONALID",      "PRC",  "PAGIBIG", "POSTALID", "PAGIBIG",
};

constexpr std::array<std::string_view, 2> kCardSideTexts = {"FRONT", "BACK"};

template <std::size_t N>
std::string lookUp(const std::array<std::string_view, N>& table, long value) {
  // Negative values are checked before the unsigned cast, so -1 gives empty text instead of
  // wrapping round to a huge index.
  if (value < 0 || static_cast<unsigned long>(value) >= N) {
    return {};
  }
  return std::string(table[static_cast<std::size_t>(value)]);
}

}  // namespace

std::string VEKOXUReqConfig::stringValueOfCardType(long cardType) { return lookUp(kCardTypeTexts, cardType); }

std::string VEKOXUReqConfig::stringValueOfCardSide(long cardSide) { return lookUp(kCardSideTexts, cardSide); }
