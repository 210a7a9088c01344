/*
 * Finds an ad unit by its id; the first match wins, and an unknown id gives null.
 */
#include "ads/HouseAds.h"

namespace ads {

const AdUnit* Catalogue::FindUnit(const std::string& id) const {
    for (const AdUnit& u : units)
        if (u.id == id) return &u;
    return nullptr;
}

}  // namespace ads
