/*
 * Asks the backend for the direct channel's latest release and accepts it only when it is
 * trustworthy. runFetch sends one GET and requires a JSON answer from the base URL's own HTTPS
 * origin. It decodes the four required fields, then calls isTrusted. isTrusted compares the
 * download URL with artifactPath built from the configured storage, and also checks the version
 * form, build and digest.
 */
#include "service/DirectLatestRelease.h"

#include <QJsonObject>
#include <QRegularExpression>

#include "base/Json.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/NetworkHttpTransport.h"

namespace lumerant {

namespace {

constexpr qsizetype maximumVersionLength = 40;

// Two to four dot-separated pieces, each an optionally signed integer that fits a qint64: "1.4.20"
// passes, while "1", "1.4-beta" and "1..2" fail.
bool hasTrustedVersionForm(const QString &version)
{
    if (version.size() > maximumVersionLength)
        return false;
    const QStringList pieces = version.split(u'.');
    if (pieces.size() < 2 || pieces.size() > 4)
        return false;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    return std::all_of(pieces.cbegin(), pieces.cend(), [](const QString &piece) {
        bool fits = false;
        piece.toLongLong(&fits);
        return integer.match(piece).hasMatch() && fits;
    });
}

const QString versionMarker = QStringLiteral("{version}");
const QString buildMarker = QStringLiteral("{build}");

// A file name that names each release apart, inside the releases' folder.
bool hasTrustedFileName(const DirectReleaseStorage &storage)
{
    // Exactly one of each marker keeps every version and build pair on a distinct name; a slash
    // could move the file out of the release folder.
    return storage.fileStem.count(versionMarker) == 1 && storage.fileStem.count(buildMarker) == 1
        && !storage.fileStem.contains(u'/') && !storage.fileExtension.contains(u'/');
}

bool isLowerHexDigest(const QString &digest)
{
    // 64 lowercase hex characters, the length of a SHA-256 digest in hex; uppercase is refused.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(digest).hasMatch();
}

DirectReleaseCheckError badServerResponse()
{
    return {DirectReleaseCheckError::Kind::badServerResponse, QStringLiteral("The server returned an unexpected response.")};
}

bool isTrustedAnswer(const HttpResponse &response, const QUrl &baseURL)
{
    const QByteArray contentType = response.header("Content-Type").value_or(QByteArray()).toLower();
    // Unlike the attestation check, parameters are not split off: any type beginning with
    // "application/json" passes.
    return isSameHttpsOrigin(response.url, baseURL) && contentType.startsWith("application/json");
}

Result<DirectLatestRelease, DirectReleaseCheckError> decode(const QByteArray &body)
{
    const auto decodingError = [](const QString &message) { return DirectReleaseCheckError{DirectReleaseCheckError::Kind::decoding, message}; };
    auto parsed = parseJsonDocument(body);
    if (!parsed)
        return decodingError(parsed.error().description());
    if (!parsed.value().isObject())
        return decodingError(QStringLiteral("expected an object"));
    const QJsonObject object = parsed.value().toObject();
    JsonReadContext context;
    JsonReader reader(object, context);
    DirectLatestRelease release;
    // The reader records the first problem in context, so all four fields are read before a single
    // check below.
    release.version = reader.required<QString>("version");
    release.build = reader.required<qint64>("build");
    const QString url = reader.required<QString>("download_url");
    release.sha256 = reader.required<QString>("sha256");
    if (auto error = context.takeError())
        return decodingError(error->description());
    // Strict mode makes a malformed URL invalid instead of being repaired; an empty string would
    // parse as a valid relative URL, hence the separate isEmpty check.
    release.downloadURL = QUrl(url, QUrl::StrictMode);
    if (url.isEmpty() || !release.downloadURL.isValid())
        return decodingError(QStringLiteral("download_url: not a valid URL"));
    return release;
}

QCoro::Task<Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError>> runFetch(
    QUrl baseURL, QString marketingVersion, QString buildVersion, CancelToken cancel, std::shared_ptr<HttpTransport> transport,
    DirectReleaseStorage storage)
{
    HttpRequest request;
    request.url = LumerantServiceConfiguration::endpoint(baseURL, QStringLiteral("releases/direct/latest"));
    request.idleTimeout = std::chrono::seconds(60);
    request.totalTimeout = std::chrono::seconds(60);
    request.maximumBodyBytes = DirectLatestRelease::maximumReplyBytes;
    request.setHeader("Accept", "application/json");
    request.setHeader("User-Agent", "KOVRA-LUMERANT/" + marketingVersion.toUtf8() + "-" + buildVersion.toUtf8());

    const HttpResult sent = co_await transport->send(std::move(request), cancel);
    if (!sent) {
        const HttpError::Kind kind = sent.error().kind;
        // An oversized body or a redirect count as a bad answer from the server rather than a
        // network failure.
        if (kind == HttpError::Kind::bodyTooLarge || kind == HttpError::Kind::redirectRefused)
            co_return badServerResponse();
        co_return DirectReleaseCheckError{DirectReleaseCheckError::Kind::transport, sent.error().description()};
    }
    const HttpResponse &response = sent.value();
    // The origin check comes before the status, so only a 404 from the backend itself means "no
    // release".
    if (!isTrustedAnswer(response, baseURL))
        co_return badServerResponse();
    if (response.status == 404)
        co_return std::optional<DirectLatestRelease>();
    if (response.status < 200 || response.status > 299)
        co_return badServerResponse();
    auto release = decode(response.body);
    if (!release)
        co_return release.error();
    // Checked against the storage passed in, which defaults to the build settings; tests supply
    // their own.
    if (!release.value().isTrusted(storage))
        co_return badServerResponse();
    co_return std::optional<DirectLatestRelease>(std::move(release).value());
}

} // namespace

DirectReleaseStorage DirectReleaseStorage::configured(const AppInfo &info)
{
    // A missing setting becomes an empty string; an empty host or a stem without markers makes
    // isTrusted refuse every release.
    return {info.string(AppInfo::releaseStorageHostKey).value_or(QString()), info.string(AppInfo::releaseStorageBucketKey).value_or(QString()),
            info.string(AppInfo::releaseFileStemKey).value_or(QString()), info.string(AppInfo::releaseFileExtensionKey).value_or(QString())};
}

QString DirectLatestRelease::artifactPath(const DirectReleaseStorage &storage) const
{
    QString name = storage.fileStem;
    // Example: stem "App_v{version}_build{build}", extension "AppImage", version "1.4.20", build
    // 21 and bucket "b" give "/b/KOVRA_LUMERANT/App_v1.4.20_build21.AppImage".
    name.replace(versionMarker, version).replace(buildMarker, QString::number(build));
    if (!storage.fileExtension.isEmpty())
        name += u'.' + storage.fileExtension;
    return u'/' + storage.bucket + QStringLiteral("/KOVRA_LUMERANT/") + name;
}

bool DirectLatestRelease::isTrusted(const DirectReleaseStorage &storage) const
{
    // A build of zero or below is refused, so the decoded default value never passes.
    if (!hasTrustedVersionForm(version) || build <= 0 || !hasTrustedFileName(storage))
        return false;
    const QUrl &url = downloadURL;
    if (url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty() || storage.host.isEmpty()
        || url.host().toLower() != storage.host.toLower())
        return false;
    // Credentials, an explicit port, a query or a fragment would let the same path point at
    // something else, so any of them refuses the release.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.port() != -1 || url.hasQuery() || url.hasFragment())
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    // The decoded path must equal the expected file exactly; the prefix test also fails when the
    // bucket is not where it is expected.
    if (!path.startsWith(QStringLiteral("/%1/KOVRA_LUMERANT/").arg(storage.bucket)) || path != artifactPath(storage))
        return false;
    return isLowerHexDigest(sha256);
}

QCoro::Task<Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError>> DirectLatestRelease::fetch(
    QUrl baseURL, QString marketingVersion, QString buildVersion, CancelToken cancel, std::shared_ptr<HttpTransport> transport,
    DirectReleaseStorage storage)
{
    if (!transport)
        transport = std::make_shared<NetworkHttpTransport>();
    return runFetch(std::move(baseURL), std::move(marketingVersion), std::move(buildVersion), std::move(cancel), std::move(transport),
                    std::move(storage));
}

} // namespace lumerant
