#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumerant {

// A typed preferences store: one JSON document per domain, "<folder>/<domain>.json", rewritten
// atomically on every change. Readers of a type get nothing when the key is absent or holds
// another type, so an absent flag is never mistaken for false or 0.
//
// Dates and bytes have no JSON type of their own; they are stored as {"date": ISO-8601} and
// {"data": Base64}.
class Preferences : public QObject
{
    Q_OBJECT

public:
    // Opens the domain, reading its document once. A missing or unreadable document is empty.
    explicit Preferences(QString domain, QString folder = defaultFolder(), QObject *parent = nullptr);

    // The application's own domain (its bundle identifier) in the default folder.
    static Preferences &standard();
    // $XDG_CONFIG_HOME/Lumerant
    static QString defaultFolder();

    QString domain() const { return m_domain; }
    QString filePath() const;

    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    std::optional<QString> string(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> real(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QByteArray> bytes(const QString &key) const;
    // The value as stored (strings, booleans, numbers, dates and bytes as their Qt types), for
    // copying values between domains without knowing their types.
    QVariant value(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBoolean(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setReal(const QString &key, double value);
    void setDate(const QString &key, const QDateTime &value);
    void setBytes(const QString &key, const QByteArray &value);
    // Stores a value of any of the supported Qt types; returns false for other types.
    bool setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // False when the last write of the document failed.
    bool lastWriteSucceeded() const { return m_lastWriteSucceeded; }

Q_SIGNALS:
    // Emitted after a key's value was set or removed (also when set to an equal value).
    void changed(const QString &key);

private:
    void store(const QString &key, const QJsonValue &value);
    void write();

    QString m_domain;
    QString m_folder;
    QJsonObject m_values;
    bool m_lastWriteSucceeded = true;
};

} // namespace lumerant
