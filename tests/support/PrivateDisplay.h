#pragma once

#include <sys/types.h>

#include <QString>

namespace lumerant::test {

// A virtual display of the test program's own, so that its windows run as users run them: the xcb
// platform and Qt Quick's default render loop, threaded, over OpenGL (Mesa's software rasteriser).
// Xvfb picks a free display number and admits only clients holding a fresh cookie; it ends with
// the program, also when the program crashes.
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // Starts the display in `folder` (its cookie and its log go there) and points this process's
    // DISPLAY, XAUTHORITY and Qt platform at it; before the application object exists. False with
    // error() telling why.
    bool start(const QString &folder);
    QString error() const { return m_error; }

    // Whether this run asks for one: LUMERANT_TEST_DISPLAY=xvfb.
    static bool requested();

private:
    pid_t m_pid = 0;
    QString m_error;
};

} // namespace lumerant::test
