#pragma once

namespace lumerant {

// What the engine needs of sign-in after the backend refused the user: cancel a sign-in in
// progress, delete the saved session without showing a failure, and clear the local session (the
// service session then reports signed out). Implemented by the sign-in service.
class LocalSignOut
{
public:
    virtual ~LocalSignOut() = default;
    virtual void signOutLocally() = 0;
};

} // namespace lumerant
