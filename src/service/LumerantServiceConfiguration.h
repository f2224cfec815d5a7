#pragma once

#include <QString>
#include <QUrl>

#include "base/AppInfo.h"

namespace lumerant {

// Where the backend lives. The information dictionary may move the service to another path on the
// production host, never to another host, port or scheme: anything else falls back to the
// production URL without a word. Tests that talk to a local server hand their base URL to the
// client's constructor instead; nothing the shipped application reads can point it elsewhere.
namespace LumerantServiceConfiguration {

// Scheme and host only.
QUrl defaultBaseURL();
// Worked out anew from the information dictionary at every call.
QUrl baseURL(const AppInfo &info = AppInfo::current());
// `relativePath` appended to the base URL's path ("v1/images/edits"); the base's own path stays.
QUrl endpoint(const QUrl &baseURL, const QString &relativePath);

} // namespace LumerantServiceConfiguration

namespace LumerantClientVersion {

// "CFBundleShortVersionString" trimmed; "0.0" when missing or blank. Read at every call.
QString marketingVersion(const AppInfo &info = AppInfo::current());

} // namespace LumerantClientVersion

} // namespace lumerant
