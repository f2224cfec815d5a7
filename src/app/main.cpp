#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>

#include "localisation/Localizer.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Lives as long as the process and outlives the engine that uses it.
    lumerant::Localizer localizer;
    qmlRegisterSingletonInstance("Lumerant", 1, 0, "Localizer", &localizer);

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Lumerant/qml/Main.qml")));
    return QGuiApplication::exec();
}
