#pragma once

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QUrl>

namespace lumerant {

// The store of profile pictures as the avatar uses it: the application implements it over
// AccountAvatarImageStore, view tests over a fake. Avatars redraw on revisionChanged().
class AccountAvatarImages : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The cached picture, or a null image; never downloads.
    virtual QImage image(const QUrl &url) = 0;
    // Downloads the picture once for all callers; a null image for any failure or refused address.
    virtual QCoro::Task<QImage> load(QUrl url) = 0;

Q_SIGNALS:
    void revisionChanged();
};

} // namespace lumerant
