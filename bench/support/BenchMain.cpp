#include <QGuiApplication>

#include "support/BenchMain.h"

// One main for every benchmark but those that bring their own (a widgets application): a GUI
// application object.
int main(int argc, char **argv)
{
    return lumerant::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
