#pragma once

#include <QObject>
#include <QString>

namespace lumerant {

class Localizer;
class RootViewModel;

// What the window shows around the pages: the title and the account capsule, which follows the
// root's account line once the root is there (signed out until then).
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
    explicit ShellViewModel(Localizer &localizer, RootViewModel *root = nullptr, QObject *parent = nullptr);

    QString title() const;
    QString statusText() const;
    // "neutral", "positive" or "warning".
    QString statusTone() const;
    // Empty while no verification state is known, else "pending", "standard", "organization" or
    // "employee".
    QString verificationStatus() const;

Q_SIGNALS:
    void changed();

private:
    Localizer &m_localizer;
    RootViewModel *m_root;
};

} // namespace lumerant
