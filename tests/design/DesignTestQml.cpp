/*
 * Reads a QML file from the LUMERANT_DESIGN_TEST_QML folder; a file that won't open is a non-fatal
 * test failure naming it.
 */
#include "DesignTestQml.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace lumerant::test {

QByteArray designTestQml(const char *name)
{
    QFile file(QStringLiteral(LUMERANT_DESIGN_TEST_QML "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace lumerant::test
