#include <QtQml/qqmlextensionplugin.h>

// The views' QML module is linked statically: its plugin is imported once for every view test.
Q_IMPORT_QML_PLUGIN(Lumerant_ViewsPlugin)
