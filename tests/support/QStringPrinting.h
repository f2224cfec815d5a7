#pragma once

#include <ostream>

#include <QString>

// Readable QString values in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
