/*
 * Puts the text on the system clipboard as a new QMimeData object, which the clipboard takes over.
 */
#include "views/common/PlainTextClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace lumerant {

void copyPlainText(const QString &text)
{
    auto *content = new QMimeData;
    content->setText(text);
    QGuiApplication::clipboard()->setMimeData(content);
}

} // namespace lumerant
