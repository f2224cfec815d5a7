#include <gmock/gmock.h>

#include <QGuiApplication>

#include "support/TestEnvironment.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    lumerant::test::prepareIsolatedEnvironment();
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // A listing (as ctest's test discovery runs it) passes through here too.
    lumerant::test::finishIsolatedEnvironment(result == 0);
    return result;
}
