#pragma once

#include <QString>

namespace lumerant {

// What became of one request to a PersistenceWriteQueue. Owners that only report failures treat
// `written` and `superseded` alike as success; one that must know what is on disk tells them apart,
// since a superseded request wrote nothing. Only `failed` carries a text to show.
class PersistenceWriteResult
{
public:
    enum class Kind {
        failed, // the operation ran and failed
        written, // the operation ran and succeeded
        superseded, // the operation did not run: a newer revision of the same name came first
    };

    // A request that has not been answered yet reads as superseded: nothing was written.
    PersistenceWriteResult() = default;

    static PersistenceWriteResult failed(const QString &message) { return {Kind::failed, message}; }
    static PersistenceWriteResult written() { return {Kind::written, {}}; }
    static PersistenceWriteResult superseded() { return {Kind::superseded, {}}; }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind != Kind::failed; }
    // The error's localised description; empty unless failed.
    const QString &failureMessage() const { return m_message; }

    bool operator==(const PersistenceWriteResult &) const = default;

private:
    PersistenceWriteResult(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::superseded;
    QString m_message;
};

} // namespace lumerant
