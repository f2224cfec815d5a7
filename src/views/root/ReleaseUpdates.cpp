/*
 * Gives the root views direct-release update checks and verified downloads. standardOptions()
 * assembles the default base URL, transport factory, storage and downloads folder. The two
 * coroutine methods hand those options to DirectLatestRelease::fetch and
 * DirectReleaseArtifact::downloadVerified.
 */
#include "views/root/ReleaseUpdates.h"

#include "service/LumerantServiceConfiguration.h"
#include "service/NetworkHttpTransport.h"

namespace lumerant {

DirectReleaseUpdates::Options DirectReleaseUpdates::standardOptions()
{
    // The base URL and the downloads folder are functions, read on each call rather than once.
    // Each call to makeTransport creates a new NetworkHttpTransport.
    return {
        [] { return LumerantServiceConfiguration::baseURL(); },
        []() -> std::shared_ptr<HttpTransport> { return std::make_shared<NetworkHttpTransport>(); },
        DirectReleaseStorage::configured(),
        [] { return DirectReleaseArtifact::downloadsFolder(); },
    };
}

DirectReleaseUpdates::DirectReleaseUpdates(Options options) : m_options(std::move(options)) {}

QCoro::Task<Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError>> DirectReleaseUpdates::latestRelease(QString marketingVersion,
                                                                                                                  QString buildVersion)
{
    // Each check gets its own new transport together with the shared storage.
    return DirectLatestRelease::fetch(m_options.baseURL(), std::move(marketingVersion), std::move(buildVersion), {},
                                      m_options.makeTransport(), m_options.storage);
}

QCoro::Task<Result<QString, DirectReleaseDownloadError>> DirectReleaseUpdates::downloadVerified(DirectLatestRelease release)
{
    // Each download gets its own new transport, and the destination folder is looked up when the
    // download starts.
    return DirectReleaseArtifact::downloadVerified(std::move(release), {}, m_options.makeTransport(), m_options.storage,
                                                   m_options.destinationFolder());
}

} // namespace lumerant
