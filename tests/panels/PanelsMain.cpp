/*
 * Runs the panel tests under a QApplication, which their widget dialogs need.
 */
#include <QApplication>

#include "support/TestMain.h"

int main(int argc, char **argv)
{
    return lumerant::test::runAllTests<QApplication>(argc, argv);
}
