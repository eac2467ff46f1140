// The Linux backends for the shared contract cases: hot keys by X key grabs, or by the
// desktop portal (the fake one on a private session bus).
#pragma once

#include <memory>

#include "tests/contract/contract_tests.h"

namespace melodane::linux_backend {

std::unique_ptr<contract::Backend> makeLinuxBackend();
std::unique_ptr<contract::Backend> makePortalBackend();

}  // namespace melodane::linux_backend
