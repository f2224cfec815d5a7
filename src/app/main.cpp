#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "app/LumerantApp.h"

Q_IMPORT_QML_PLUGIN(Lumerant_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Lumerant_AppPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    lumerant::LumerantApp app(application);
    return app.run();
}
