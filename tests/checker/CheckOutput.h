// The one-line check that every end-to-end test makes of the file it
// exported: EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
// On failure the message lists orvexcheck's findings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "orvexcheck/Checker.h"

namespace checkoutput {

inline testing::AssertionResult PassesOrvexcheck(const std::filesystem::path& path) {
    const std::string file = path.string();
    const orvexcheck::TResult result = orvexcheck::CheckFile(file);
    if (result.Readable && result.Errors == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "orvexcheck finds errors in " << file << ":\n"
                                       << orvexcheck::Report(file, result);
}

}  // namespace checkoutput
