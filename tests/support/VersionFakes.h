// Two fakes of the service for version checks, made once per test suite: one names a
// newer version than the running application ("99.0.0"), the other exactly the running
// version with its build. Both serve their own pages. Main thread only.
#pragma once

#include <memory>

#include "lib/BundleVersion.h"
#include "support/VellumcrateFake.h"

namespace testsupport {

class VersionFakes {
public:
    static constexpr const char* NEWER_VERSION = "99.0.0";

    // For SetUpTestSuite: false when either did not start.
    static bool start()
    {
        s_newer = std::make_unique<VellumcrateFake>();
        s_current = std::make_unique<VellumcrateFake>();
        return s_newer->startWithOwnPages(NEWER_VERSION) &&
               s_current->startWithOwnPages(BundleVersion::shortVersion() + "." + BundleVersion::build());
    }
    // For TearDownTestSuite.
    static void stop()
    {
        s_newer.reset();
        s_current.reset();
    }
    // Log, rules and held answers of both back to the start.
    static bool reset() { return s_newer->reset() && s_current->reset(); }

    static VellumcrateFake& newer() { return *s_newer; }
    static VellumcrateFake& current() { return *s_current; }

private:
    static inline std::unique_ptr<VellumcrateFake> s_newer;
    static inline std::unique_ptr<VellumcrateFake> s_current;
};

}  // namespace testsupport
