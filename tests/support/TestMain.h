#pragma once

#include <gmock/gmock.h>

#include <cstdio>
#include <optional>

#include "support/PrivateDisplay.h"
#include "support/TestEnvironment.h"

namespace lumerant::test {

// The tests' main over a Qt application object of type `Application`: an isolated environment,
// and the private display when the run asks for one.
template<typename Application>
int runAllTests(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    prepareIsolatedEnvironment();
    // The display, when asked for, outlives the application object.
    std::optional<PrivateDisplay> display;
    if (PrivateDisplay::requested()) {
        display.emplace();
        if (!display->start(isolatedRoot() + QStringLiteral("/display"))) {
            std::fprintf(stderr, "%s\n", qPrintable(display->error()));
            finishIsolatedEnvironment(false);
            return 1;
        }
    }
    int result = 0;
    {
        Application app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // A listing (as ctest's test discovery runs it) passes through here too.
    finishIsolatedEnvironment(result == 0);
    return result;
}

} // namespace lumerant::test
