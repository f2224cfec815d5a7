#pragma once

#include <optional>

#include <QString>
#include <QUuid>

namespace lumerant {

// The token of the interactive sign-in flow that is current; starting a flow makes every earlier
// one stale.
struct AuthenticationFlowCoordinator
{
    std::optional<QUuid> currentID;

    bool isCurrent(const QUuid &flowID) const { return currentID == flowID; }
    // Ends the flow when it is the current one.
    bool finish(const QUuid &flowID)
    {
        if (!isCurrent(flowID))
            return false;
        currentID.reset();
        return true;
    }
};

// The session generation and the lease of the one ID-token refresh in flight. Only the caller
// that claims the lease applies a refresh's result; a renewed generation makes every lease stale.
struct AuthenticationRefreshCoordinator
{
    struct Lease
    {
        QUuid requestID;
        QUuid generation;
        bool operator==(const Lease &) const = default;
    };

    QUuid generation = QUuid::createUuid();
    std::optional<Lease> activeLease;

    bool claim(const Lease &lease)
    {
        if (lease.generation != generation || activeLease != lease)
            return false;
        activeLease.reset();
        return true;
    }
};

// The session a piece of work started in: it applies its result only while the current session
// still makes an equal binding.
struct AuthenticationSessionBinding
{
    QUuid generation;
    QString userID;
    bool operator==(const AuthenticationSessionBinding &) const = default;
};

} // namespace lumerant
