#pragma once

#include <QObject>
#include <QString>

#include "base/PropertyChangeNotifier.h"

namespace lumerant {

class Localizer;
class RootViewModel;

// What the window shows around the pages: the title and the account capsule, which follows the
// root's account line once the root is there (signed out until then).
//
// QML reads it as the singleton `Shell` of `import Lumerant.App`.
class ShellViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY statusToneChanged)
    Q_PROPERTY(QString verificationStatus READ verificationStatus NOTIFY verificationStatusChanged)

public:
    explicit ShellViewModel(Localizer &localizer, RootViewModel *root = nullptr, QObject *parent = nullptr);

    QString title() const;
    QString statusText() const;
    // "neutral", "positive" or "warning".
    QString statusTone() const;
    // Empty while no verification state is known, else "pending", "standard", "organization" or
    // "employee".
    QString verificationStatus() const;

Q_SIGNALS:
    void titleChanged();
    void statusTextChanged();
    void statusToneChanged();
    void verificationStatusChanged();

private:
    void refresh();

    Localizer &m_localizer;
    RootViewModel *m_root;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
