// Precompiled for the libraries that hold QML types.
#include "Core.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
