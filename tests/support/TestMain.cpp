#include <QGuiApplication>

#include "support/TestMain.h"

// Test programs with a main of their own (a widgets application) leave this one out at link time.
int main(int argc, char **argv)
{
    return lumerant::test::runAllTests<QGuiApplication>(argc, argv);
}
