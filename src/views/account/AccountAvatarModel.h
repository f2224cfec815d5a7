#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "auth/AuthenticatedUser.h"
#include "base/PropertyChangeNotifier.h"

namespace lumerant {

class AccountAvatarImages;

// Behind one round account picture: which content it shows, the images it draws and the sizes of
// its marks. While shown it asks the store to load the photo, again whenever the address changes.
class AccountAvatarModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAvatarModel)
    QML_ELEMENT
    QML_UNCREATABLE("made by the account sheet and the root for the signed-in user")
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QStringList providerIDs READ providerIDs WRITE setProviderIDs NOTIFY providerIDsChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QImage photo READ photo NOTIFY photoChanged)
    Q_PROPERTY(QImage googleLogo READ googleLogo NOTIFY googleLogoChanged)
    Q_PROPERTY(double logoInset READ logoInset NOTIFY logoInsetChanged)
    Q_PROPERTY(double appleMarkSize READ appleMarkSize NOTIFY appleMarkSizeChanged)
    Q_PROPERTY(double symbolMarkSize READ symbolMarkSize NOTIFY symbolMarkSizeChanged)

public:
    // What the picture shows: the cached profile photo, else a placeholder with the provider's
    // mark (the Google logo, or its symbol when the logo is missing) or a generic person.
    enum class Content { Photo, Google, GoogleSymbol, Apple, Person };
    Q_ENUM(Content)

    // Gives the Google logo; asked once, when a Google account first needs it, so a window whose
    // account is not a Google one never decodes it (the logo reads as null for other accounts).
    using ImageSource = std::function<QImage()>;

    explicit AccountAvatarModel(AccountAvatarImages &images, ImageSource googleLogo, QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    QStringList providerIDs() const { return m_providerIDs; }
    void setProviderIDs(const QStringList &providerIDs);
    double size() const { return m_size; }
    void setSize(double size);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // The user's photo and providers; shown only with a user.
    void showUser(const std::optional<AuthenticatedUser> &user, bool shown = true);

    Content content() const;
    QImage photo() const;
    QImage googleLogo() const;
    double logoInset() const;
    double appleMarkSize() const;
    double symbolMarkSize() const;

Q_SIGNALS:
    void urlChanged();
    void providerIDsChanged();
    void sizeChanged();
    void shownChanged();
    void contentChanged();
    void googleLogoChanged();
    void photoChanged();
    void logoInsetChanged();
    void appleMarkSizeChanged();
    void symbolMarkSizeChanged();

private:
    void startLoad();

    QPointer<AccountAvatarImages> m_images;
    mutable ImageSource m_googleLogoSource;
    mutable QImage m_googleLogo;
    QUrl m_url;
    QStringList m_providerIDs;
    double m_size = 56;
    bool m_shown = false;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
