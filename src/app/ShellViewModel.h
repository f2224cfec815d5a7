#pragma once

#include <QObject>
#include <QString>

namespace lumerant {

class Localizer;

// What the window shell shows around the pages: the title and the account capsule. Until the
// sign-in service lands the account is always signed out; the root view takes these over then.
//
// QML reads it as the singleton `Shell` of `import Lumerant`.
class ShellViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(QString verificationStatus READ verificationStatus NOTIFY changed)

public:
    explicit ShellViewModel(Localizer &localizer, QObject *parent = nullptr);

    QString title() const;
    QString statusText() const;
    // "neutral", "positive" or "warning".
    QString statusTone() const { return QStringLiteral("neutral"); }
    // Empty while no verification state is known, else "pending", "standard", "organization" or
    // "employee".
    QString verificationStatus() const { return {}; }

Q_SIGNALS:
    void changed();

private:
    Localizer &m_localizer;
};

} // namespace lumerant
