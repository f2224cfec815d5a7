#pragma once

#include <QHash>
#include <QList>

#include "views/account/AccountAvatarImages.h"

namespace lumerant::test {

// The picture store with a cache the test fills; loads are recorded and give nothing.
class FakeAvatarImages : public AccountAvatarImages
{
public:
    QHash<QUrl, QImage> cache;
    QList<QUrl> loads;

    QImage image(const QUrl &url) override { return cache.value(url); }
    QCoro::Task<QImage> load(QUrl url) override
    {
        loads.append(url);
        co_return QImage();
    }
    void store(const QUrl &url)
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        cache.insert(url, picture);
        Q_EMIT revisionChanged();
    }
    void clear()
    {
        cache.clear();
        Q_EMIT revisionChanged();
    }
};

} // namespace lumerant::test
