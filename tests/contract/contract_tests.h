#pragma once

#include <gtest/gtest.h>

#include "tests/contract/contract_backend.h"

namespace melodane::contract {

// Instantiate with a backend's factory:
//   INSTANTIATE_TEST_SUITE_P(Linux, ContractTest, testing::Values(BackendFactory(&make)));
class ContractTest : public testing::TestWithParam<BackendFactory> {};

}  // namespace melodane::contract
