#pragma once
// One headless LibreOffice per test program, shared by its tests and ended after the last test.

#include "platform/office/OfficeInstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orv::testing {

class SharedOfficeEnvironment : public ::testing::Environment {
public:
    void TearDown() override { instance().reset(); }
    static std::shared_ptr<office::OfficeInstance>& instance() {
        static std::shared_ptr<office::OfficeInstance> office;
        return office;
    }
};

// Starts the instance on first use; later calls give the same one.
inline std::shared_ptr<office::OfficeInstance> sharedOffice() {
    auto& office = SharedOfficeEnvironment::instance();
    if (!office) {
        static bool registered = false;
        if (!registered) {
            ::testing::AddGlobalTestEnvironment(new SharedOfficeEnvironment);
            registered = true;
        }
        office = office::OfficeInstance::acquire(office::OfficeInstance::Mode::Hidden);
    }
    return office;
}

} // namespace orv::testing
