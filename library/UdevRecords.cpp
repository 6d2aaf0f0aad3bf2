// Choosing where udev's records are read from.
#include "UdevRecords.h"

#include "LibudevRecords.h"
#include "UdevTreeRecords.h"

namespace airh::detect {

std::unique_ptr<UdevRecords> UdevRecords::forRoot(const std::filesystem::path& root) {
    if (root.lexically_normal() == "/") return std::make_unique<LibudevRecords>();
    return std::make_unique<UdevTreeRecords>(root);
}

}  // namespace airh::detect
