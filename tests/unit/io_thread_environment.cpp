// Ends the media layer's I/O thread once the tests have run, as the program's
// exit does: a thread still setting up a connection while the process exits
// races the libraries' own exit handlers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "media/rtc/global.h"

namespace {

class IoThreadEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_EQ(rtc::Cleanup().wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "the I/O thread did not end";
    }
};

const ::testing::Environment* const kIoThread = ::testing::AddGlobalTestEnvironment(new IoThreadEnvironment);

}  // namespace
