#include <gmock/gmock.h>

#include <QGuiApplication>

#include "support/TestEnvironment.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    lumerant::test::prepareIsolatedEnvironment();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
