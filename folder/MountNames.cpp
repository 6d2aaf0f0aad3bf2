// The names under which a mounted handset shows its files.
#include "MountNames.h"

#include <climits>
#include <set>

#include "LocalNames.h"

namespace airh::folder {

std::vector<std::string> shownNames(const std::vector<AirHFile>& listing) {
    std::vector<std::string> shown(listing.size());
    std::set<std::string> taken;
    std::vector<std::size_t> numbered;
    // Every name the listing holds is reserved first, so that a number never lands on a file
    // listed further down.
    for (std::size_t i = 0; i < listing.size(); ++i) {
        shown[i] = safeFileName(listing[i].fileName().value_or(""));
        if (!taken.insert(shown[i]).second) numbered.push_back(i);
    }
    for (std::size_t i : numbered) {
        const std::string base = shown[i];
        for (int n = 1; n < INT_MAX; ++n) {
            std::string candidate = numberedFileName(base, n);
            if (taken.insert(candidate).second) {
                shown[i] = std::move(candidate);
                break;
            }
        }
    }
    return shown;
}

}  // namespace airh::folder
