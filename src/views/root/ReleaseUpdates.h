#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "base/Result.h"
#include "service/DirectLatestRelease.h"
#include "service/DirectReleaseArtifact.h"
#include "service/HttpTransport.h"

namespace lumerant {

// The direct channel's release check and verified download, as the settings page uses them.
class ReleaseUpdates
{
public:
    virtual ~ReleaseUpdates() = default;
    // The latest trusted release, or none when the backend has no public release.
    virtual QCoro::Task<Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError>> latestRelease(QString marketingVersion,
                                                                                                        QString buildVersion) = 0;
    // The path of the verified file in the downloads folder.
    virtual QCoro::Task<Result<QString, DirectReleaseDownloadError>> downloadVerified(DirectLatestRelease release) = 0;
};

// The backend's release check at the configured base URL; every download over a new transport of
// its own, into the user's downloads folder.
class DirectReleaseUpdates final : public ReleaseUpdates
{
public:
    struct Options
    {
        std::function<QUrl()> baseURL;
        std::function<std::shared_ptr<HttpTransport>()> makeTransport;
        DirectReleaseStorage storage;
        std::function<QString()> destinationFolder;
    };

    static Options standardOptions();

    explicit DirectReleaseUpdates(Options options = standardOptions());

    QCoro::Task<Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError>> latestRelease(QString marketingVersion,
                                                                                                QString buildVersion) override;
    QCoro::Task<Result<QString, DirectReleaseDownloadError>> downloadVerified(DirectLatestRelease release) override;

private:
    Options m_options;
};

} // namespace lumerant
