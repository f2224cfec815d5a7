#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "app/LumerantApp.h"

Q_IMPORT_QML_PLUGIN(Lumerant_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Lumerant_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Lumerant_AppPlugin)

int main(int argc, char *argv[])
{
    // A widgets application: the source picker is Qt's own file dialog, the only one that lets the
    // user pick files and folders together.
    QApplication application(argc, argv);
    lumerant::LumerantApp app(application);
    return app.run();
}
