#include <gmock/gmock.h>

#include <cstdio>
#include <optional>

#include <QGuiApplication>

#include "support/PrivateDisplay.h"
#include "support/TestEnvironment.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    lumerant::test::prepareIsolatedEnvironment();
    // The display, when asked for, outlives the application object.
    std::optional<lumerant::test::PrivateDisplay> display;
    if (lumerant::test::PrivateDisplay::requested()) {
        display.emplace();
        if (!display->start(lumerant::test::isolatedRoot() + QStringLiteral("/display"))) {
            std::fprintf(stderr, "%s\n", qPrintable(display->error()));
            lumerant::test::finishIsolatedEnvironment(false);
            return 1;
        }
    }
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // A listing (as ctest's test discovery runs it) passes through here too.
    lumerant::test::finishIsolatedEnvironment(result == 0);
    return result;
}
