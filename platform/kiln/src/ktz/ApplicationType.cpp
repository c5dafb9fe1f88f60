#include <KTZ/ApplicationType.h>

#include <atomic>

namespace KTZ {
namespace {

std::atomic<ApplicationType> gApplicationType{ApplicationType::kStandaloneEncoder};

}  // namespace

ApplicationType GetApplicationType() { return gApplicationType.load(std::memory_order_acquire); }

void SetApplicationType(ApplicationType type) { gApplicationType.store(type, std::memory_order_release); }

}  // namespace KTZ
