#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "base/AppInfo.h"
#include "base/CancelToken.h"
#include "base/Result.h"
#include "service/HttpTransport.h"

namespace lumerant {

// The public storage that holds the direct channel's release files and the name of a release's
// file there: build settings beside the backend's base URL ("KOVRAReleaseStorageHost",
// "KOVRAReleaseStorageBucket", "KOVRAReleaseFileStem", "KOVRAReleaseFileExtension"). A stem
// without exactly one "{version}" and one "{build}", or with a "/", trusts no release.
struct DirectReleaseStorage
{
    QString host;
    QString bucket;
    // "{version}" and "{build}" stand for the release's version and build number.
    QString fileStem;
    QString fileExtension;

    static DirectReleaseStorage configured(const AppInfo &info = AppInfo::current());
};

struct DirectReleaseCheckError
{
    enum class Kind {
        transport, // the exchange failed; the message says how
        decoding, // the reply is JSON of the wrong shape
        badServerResponse, // not a trusted answer from the backend, or a release that is not trusted
    };

    Kind kind = Kind::badServerResponse;
    QString message;
};

// The latest release of the direct channel, as the backend announces it. It is used only when
// every field has its expected form and the download points at exactly this release's file in
// the release storage (isTrusted).
struct DirectLatestRelease
{
    static constexpr qint64 maximumReplyBytes = 1'000'000;

    QString version;
    qint64 build = 0;
    QUrl downloadURL;
    QString sha256;

    bool isTrusted(const DirectReleaseStorage &storage = DirectReleaseStorage::configured()) const;
    // "/<bucket>/KOVRA_LUMERANT/" + the file stem with this version and build + "." + the extension,
    // by default "…/KOVRA_LUMERANT_v<version>_build<build>-x86_64.AppImage".
    QString artifactPath(const DirectReleaseStorage &storage) const;

    // The latest release, or none when the backend has none (a trusted 404). No token, no
    // admission gate; a transport of its own unless one is given (tests).
    static QCoro::Task<Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError>> fetch(
        QUrl baseURL, QString marketingVersion, QString buildVersion, CancelToken cancel = {},
        std::shared_ptr<HttpTransport> transport = nullptr, DirectReleaseStorage storage = DirectReleaseStorage::configured());

    bool operator==(const DirectLatestRelease &) const = default;
};

} // namespace lumerant
