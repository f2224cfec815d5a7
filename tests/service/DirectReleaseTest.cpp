/*
 * Checks the direct-release path from end to end: version comparison, the rules that decide
 * whether an announced release is trusted, the JSON check against a fake backend, and the verified
 * download from a second fake TLS server that stands for release storage. Downloads go through
 * StoragePortTransport, which lets a portless trusted URL reach a server on a test port. TearDown
 * requires that no Lumerant-release-* staging file remains in the temporary folder after any test.
 * So every success, failure and cancel path is also checked for cleanup.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "support/VirtualClock.h"
#include "service/AppVersionComparator.h"
#include "service/DirectLatestRelease.h"
#include "service/DirectReleaseArtifact.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestEnvironment.h"
#include "support/TestTls.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Host, bucket, file stem template and extension. Trusted paths take the form /bucket/fixed
// folder/stem.extension, with {version} and {build} filled into the stem.
const DirectReleaseStorage storage{QStringLiteral("localhost"), QStringLiteral("releases"),
                                   QStringLiteral("KOVRA_LUMERANT_v{version}_build{build}-x86_64"), QStringLiteral("AppImage")};
// The exact path a release of version 1.4.1, build 21 must have under storage. Tests build URLs
// from it so the URLs match the trusted form.
const QString artifactPath = QStringLiteral("/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21-x86_64.AppImage");

// Builds a release that passes every trust rule and whose digest matches file. QByteArray::toHex
// yields lowercase hex, the only case isTrusted accepts (see the digest in capitals row).
DirectLatestRelease release(const QByteArray &file)
{
    return DirectLatestRelease{QStringLiteral("1.4.1"), 21, QUrl(QStringLiteral("https://localhost") + artifactPath),
                               QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex())};
}

// The release storage is a host without a port; this sends its requests to the fake storage
// server's port and hands its answers back as if they came from the default port.
class StoragePortTransport final : public HttpTransport
{
public:
    StoragePortTransport(std::shared_ptr<NetworkHttpTransport> inner, quint16 port) : m_inner(std::move(inner)), m_port(port) {}

    QCoro::Task<HttpResult> send(HttpRequest request, CancelToken cancel) override
    {
        // Only portless requests to the storage host are rewritten. The trust rules refuse a URL
        // with a port, so the release names the default port and the test port is added here on
        // the way out. Requests that carry their own port pass unchanged.
        if (request.url.host() == storage.host && request.url.port() == -1)
            request.url.setPort(m_port);
        HttpResult result = co_await m_inner->send(std::move(request), std::move(cancel));
        // The port is stripped only from a successful answer whose URL points back at the storage
        // server, so code reading the answer's URL sees the portless address it asked for. value()
        // is read only after ok().
        if (result.ok() && result.value().url.host() == storage.host && result.value().url.port() == m_port)
            result.value().url.setPort(-1);
        co_return result;
    }

private:
    std::shared_ptr<NetworkHttpTransport> m_inner;
    quint16 m_port;
};

// Lists staging files the download leaves in the system temporary folder, hidden ones included.
// TearDown and the failure tests require this list to be empty.
QStringList leftoverDownloads()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("Lumerant-release-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Versions compare piece by piece as numbers: missing pieces equal zero, and 1.10 beats 1.9.
// Digits after a dash still count, so 2.0-beta3 is newer than 2.0. Neither a non-ASCII digit nor a
// piece too large for qint64 makes a version newer.
TEST(AppVersionComparator, ComparesVersionsByTheirNumbers)
{
    struct Row
    {
        const char *a;
        const char *b;
        bool newer;
    };
    const QList<Row> rows{
        {"1.2", "1.2.0", false},     {"1.2.0", "1.2", false},         {"1.10", "1.9", true},
        {"1.9", "1.10", false},      {"2.0-beta3", "2.0", true},      {"", "0", false},
        {"1.4.1.21", "1.4.20", false}, // why joined version and build texts mislead
        {"1.٣", "1.2", false},       {"1.99999999999999999999", "1.0", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AppVersionComparator::isNewer(QString::fromUtf8(row.a), QString::fromUtf8(row.b)), row.newer) << row.a << " vs " << row.b;
    // The leading v and the letters of beta are dropped; only the digit runs become components.
    EXPECT_EQ(AppVersionComparator::components(QStringLiteral("v2.0-beta3")), (QList<qint64>{2, 0, 3}));
}

// The version decides first, with trailing zeros ignored, and only equal versions fall back to the
// build. So 1.4 build 21 beats 1.4.0 build 20, and 1.5 build 1 beats 1.4 build 900.
TEST(AppVersionComparator, ReleasesCompareVersionsFirstThenBuilds)
{
    struct Row
    {
        const char *version;
        const char *build;
        const char *currentVersion;
        const char *currentBuild;
        bool newer;
    };
    const QList<Row> rows{
        {"1.4.1", "21", "1.4", "20", true}, // different piece counts
        {"1.4", "20", "1.4.1", "21", false},
        {"1.4", "21", "1.4.0", "20", true},
        {"1.4", "20", "1.4", "20", false},
        {"1.5", "1", "1.4", "900", true},
        {"1.4", "900", "1.5", "1", false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(AppVersionComparator::isNewerRelease(QString::fromUtf8(row.version), QString::fromUtf8(row.build),
                                                       QString::fromUtf8(row.currentVersion), QString::fromUtf8(row.currentBuild)),
                  row.newer)
            << row.version << "(" << row.build << ") vs " << row.currentVersion << "(" << row.currentBuild << ")";
    }
}

// Each row changes one thing from a trusted release. The version needs two to four non-empty
// numeric pieces, build 0 is refused, and the digest must be 64 lowercase hex characters. The URL
// must be https on the storage host with no user, port, query or fragment, and with a path equal
// to the one built from version, build, stem and extension.
TEST(DirectLatestRelease, TrustRules)
{
    // Sixty-four lowercase hex characters, the only digest form that passes.
    const QString digest(64, u'a');
    const auto withUrl = [&](const QString &url) {
        return DirectLatestRelease{QStringLiteral("1.4.1"), 21, QUrl(url), digest};
    };
    const QString good = QStringLiteral("https://localhost") + artifactPath;
    struct Row
    {
        const char *name;
        DirectLatestRelease release;
        bool trusted;
    };
    const QList<Row> rows{
        {"as built", withUrl(good), true},
        {"host in capitals", withUrl(QStringLiteral("https://LOCALHOST") + artifactPath), true},
        {"four pieces", {QStringLiteral("1.4.1.0"), 21, QUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1.0_build21-x86_64.AppImage")), digest}, true},
        {"one piece", {QStringLiteral("1"), 21, QUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1_build21-x86_64.AppImage")), digest}, false},
        {"five pieces", {QStringLiteral("1.2.3.4.5"), 21, QUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.2.3.4.5_build21-x86_64.AppImage")), digest}, false},
        {"empty piece", {QStringLiteral("1..2"), 21, QUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1..2_build21-x86_64.AppImage")), digest}, false},
        {"letter piece", {QStringLiteral("1.a"), 21, QUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.a_build21-x86_64.AppImage")), digest}, false},
        {"41 characters", {QStringLiteral("1.") + QString(39, u'1'), 21, QUrl(), digest}, false},
        {"build 0", {QStringLiteral("1.4.1"), 0, QUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build0-x86_64.AppImage")), digest}, false},
        {"digest in capitals", {QStringLiteral("1.4.1"), 21, QUrl(good), QString(64, u'A')}, false},
        {"digest of 63", {QStringLiteral("1.4.1"), 21, QUrl(good), QString(63, u'a')}, false},
        {"query", withUrl(good + QStringLiteral("?x=1")), false},
        {"fragment", withUrl(good + QStringLiteral("#x")), false},
        {"port", withUrl(QStringLiteral("https://localhost:8443") + artifactPath), false},
        {"user", withUrl(QStringLiteral("https://me@localhost") + artifactPath), false},
        {"http", withUrl(QStringLiteral("http://localhost") + artifactPath), false},
        {"other host", withUrl(QStringLiteral("https://127.0.0.1") + artifactPath), false},
        {"other bucket", withUrl(QStringLiteral("https://localhost/other/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21-x86_64.AppImage")), false},
        {"other folder", withUrl(QStringLiteral("https://localhost/releases/OTHER/KOVRA_LUMERANT_v1.4.1_build21-x86_64.AppImage")), false},
        {"other version", withUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.2_build21-x86_64.AppImage")), false},
        {"other build", withUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build22-x86_64.AppImage")), false},
        {"a disk image of another platform", withUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21.dmg")), false},
        {"another processor", withUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21-aarch64.AppImage")), false},
        {"extension in other letters", withUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21-x86_64.appimage")), false},
        {"climbing out", withUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/../KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21-x86_64.AppImage")), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.release.isTrusted(storage), row.trusted) << row.name;
    // A default storage, with no host or stem, trusts no release at all.
    EXPECT_FALSE(withUrl(good).isTrusted(DirectReleaseStorage{}));
}

// The file's name is a build setting; a name that leaves out the version or the build, or that
// would lead into another folder, trusts nothing.
TEST(DirectLatestRelease, TheFileNameComesFromTheBuildSettings)
{
    // A release announced as a .dmg is trusted only by a storage whose stem and extension describe
    // that file, not by the AppImage storage.
    const DirectLatestRelease disk{QStringLiteral("1.4.1"), 21,
                                   QUrl(QStringLiteral("https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21.dmg")),
                                   QString(64, u'a')};
    DirectReleaseStorage diskImages = storage;
    diskImages.fileStem = QStringLiteral("KOVRA_LUMERANT_v{version}_build{build}");
    diskImages.fileExtension = QStringLiteral("dmg");
    EXPECT_TRUE(disk.isTrusted(diskImages));
    EXPECT_FALSE(disk.isTrusted(storage));

    // These stems fix the version and build as text, leave one of them out, climb a folder, or are
    // empty.
    for (const char *stem : {"KOVRA_LUMERANT_v1.4.1_build21", "KOVRA_LUMERANT_v{version}_build21", "KOVRA_LUMERANT_build{build}",
                             "../KOVRA_LUMERANT_v{version}_build{build}", ""}) {
        DirectReleaseStorage broken = diskImages;
        broken.fileStem = QString::fromLatin1(stem);
        // The URL comes from the broken storage itself, so the path matches, and only the check of
        // the stem can refuse it.
        const DirectLatestRelease named{QStringLiteral("1.4.1"), 21,
                                        QUrl(QStringLiteral("https://localhost") + disk.artifactPath(broken)), QString(64, u'a')};
        EXPECT_FALSE(named.isTrusted(broken)) << stem;
    }

    // This build looks for the Linux artifact of its processor.
    const DirectReleaseStorage built = DirectReleaseStorage::configured();
    const QString path = DirectLatestRelease{QStringLiteral("1.4.1"), 21, QUrl(), {}}.artifactPath(built);
    EXPECT_TRUE(path.startsWith(QStringLiteral("/%1/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21-").arg(built.bucket)))
        << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".AppImage"))) << path.toStdString();
}

namespace {

// The release check against the fake backend, and the download from a second fake server that
// stands for the release storage, both over TLS.
class DirectReleaseTest : public ::testing::Test
{
protected:
    // Stops each test early if either TLS server failed to start or the download folder could not
    // be made.
    void SetUp() override
    {
        ASSERT_TRUE(backend.isRunning());
        ASSERT_TRUE(storageServer.isRunning());
        ASSERT_TRUE(downloads.isValid());
    }

    void TearDown() override
    {
        // Drops cached connections before the servers stop, then requires that no staging file
        // survived the test.
        network->clearConnectionCache();
        backend.stop();
        storageServer.stop();
        EXPECT_TRUE(leftoverDownloads().isEmpty());
    }

    // Version 1.4 and build 20 passed here are what the User-Agent checked in
    // FetchAcceptsOnlyATrustedAnswer is built from.
    Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError> fetch()
    {
        return awaitResult(DirectLatestRelease::fetch(backend.baseUrl(), QStringLiteral("1.4"), QStringLiteral("20"), {}, network, storage));
    }

    Result<QString, DirectReleaseDownloadError> download(const DirectLatestRelease &latest, CancelToken cancel = {})
    {
        return awaitResult(DirectReleaseArtifact::downloadVerified(latest, std::move(cancel), transport, storage, downloads.path()));
    }

    QStringList downloaded() const { return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden); }

    // Reduces a result to its error kind, or to none on success, so a row can compare one value.
    static std::optional<DirectReleaseDownloadError::Kind> kindOf(const Result<QString, DirectReleaseDownloadError> &result)
    {
        return result.ok() ? std::nullopt : std::optional(result.error().kind);
    }

    FakeHttpsServer backend;
    FakeHttpsServer storageServer;
    QTemporaryDir downloads;
    VirtualClock clock;
    std::shared_ptr<NetworkHttpTransport> network = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    // Wraps the same network transport the fixture holds, so TearDown's cache clear also covers
    // download connections.
    std::shared_ptr<StoragePortTransport> transport = std::make_shared<StoragePortTransport>(network, storageServer.port());
    // 11,000 bytes of known content: the 11-byte text repeated 1000 times.
    QByteArray file = QByteArray("disk image ").repeated(1000);
};

} // namespace

// Only a complete JSON answer with correct types and a trusted release is accepted. A 404 carrying
// a not_found JSON error means no release. Any other 404, a 500, an untrusted digest, a
// 1,000,001-byte body or a redirect counts as a bad server response, and missing or mistyped
// fields are decoding errors.
TEST_F(DirectReleaseTest, FetchAcceptsOnlyATrustedAnswer)
{
    const QJsonObject announced{{"version", "1.4.1"}, {"build", 21}, {"download_url", "https://localhost" + artifactPath}, {"sha256", QString(64, u'b')}};
    QJsonObject withoutUrl = announced;
    withoutUrl.remove("download_url");
    QJsonObject untrusted = announced;
    // An uppercase digest makes the release untrusted while the JSON stays well formed.
    untrusted.insert("sha256", QString(64, u'B'));
    QJsonObject textBuild = announced;
    // The build as a JSON string instead of a number.
    textBuild.insert("build", "21");
    using Kind = DirectReleaseCheckError::Kind;
    struct Row
    {
        const char *name;
        FakeResponse response;
        std::optional<Kind> error; // none: a release, or none when `found` is false
        bool found = true;
    };
    // The last row redirects to the same server under the name localhost instead of the base URL's
    // host, which is still refused.
    const QList<Row> rows{
        {"trusted", FakeResponse::json(announced), std::nullopt},
        {"no release", FakeResponse::json(R"({"error":{"code":"not_found"}})", 404), std::nullopt, false},
        {"404 as html", FakeResponse::bytes("<html/>", "text/html", 404), Kind::badServerResponse},
        {"server error", FakeResponse::json("{}", 500), Kind::badServerResponse},
        {"no download_url", FakeResponse::json(withoutUrl), Kind::decoding},
        {"build as text", FakeResponse::json(textBuild), Kind::decoding},
        {"untrusted", FakeResponse::json(untrusted), Kind::badServerResponse},
        {"oversized", FakeResponse::filler(1'000'001, "application/json"), Kind::badServerResponse},
        {"redirect off the host", FakeResponse::redirect(backend.localhostBaseUrl().resolved(QUrl(QStringLiteral("releases/direct/latest")))),
         Kind::badServerResponse},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Sets the route's answer for this row before each fetch.
        backend.on("GET", QStringLiteral("/releases/direct/latest"), row.response);
        const auto latest = fetch();
        if (row.error) {
            ASSERT_FALSE(latest.ok());
            EXPECT_EQ(latest.error().kind, *row.error);
        } else {
            ASSERT_TRUE(latest.ok()) << latest.error().message.toStdString();
            EXPECT_EQ(latest.value().has_value(), row.found);
        }
    }
    // Header checks use the first request. The User-Agent joins the version and build given to
    // fetch as 1.4-20, and no credentials are sent.
    const RecordedRequest sent = backend.requests().first();
    EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(sent.header("User-Agent"), QByteArray("KOVRA-LUMERANT/1.4-20"));
    EXPECT_FALSE(sent.hasHeader("Authorization"));
}

// Each verified download is published as a fresh file, so downloading the same release twice gives
// two distinct files, each with the full content.
TEST_F(DirectReleaseTest, DownloadIsVerifiedAndPublishedUnderANewName)
{
    storageServer.on("GET", artifactPath, FakeResponse::bytes(file, "application/octet-stream"));
    const auto first = download(release(file));
    ASSERT_TRUE(first.ok()) << first.error().message.toStdString();
    const auto second = download(release(file));
    ASSERT_TRUE(second.ok()) << second.error().message.toStdString();

    // The stem with version and build filled in, then a dash and an uppercase UUID, then the
    // extension.
    const QRegularExpression name(QStringLiteral("^KOVRA_LUMERANT_v1\\.4\\.1_build21-x86_64-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.AppImage$"));
    for (const QString &path : {first.value(), second.value()}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
        EXPECT_TRUE(name.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
        QFile published(path);
        ASSERT_TRUE(published.open(QIODevice::ReadOnly));
        EXPECT_EQ(published.readAll(), file);
    }
    EXPECT_NE(first.value(), second.value());
    // Exactly the two published files; no staging file lands in the downloads folder.
    EXPECT_EQ(downloaded().size(), 2);
    EXPECT_EQ(storageServer.requests().first().header("Accept"), QByteArray("application/octet-stream"));
}

// When the destination lies on another file system than the temporary folder, the staged file
// cannot be renamed across. The result must still hold the full content and be the only file in
// the destination.
TEST_F(DirectReleaseTest, PublishingOntoAnotherFileSystemCopiesBeforeNaming)
{
    // The temporary folder and the downloads folder often lie on different file systems.
    QTemporaryDir otherDevice(QStringLiteral("/dev/shm/lumerant-test-XXXXXX"));
    // Compares device numbers from stat. The test runs only if /dev/shm gives a folder on a device
    // other than the temporary folder's.
    struct stat temporaryStatus {}, otherStatus {};
    if (!otherDevice.isValid() || ::stat(QFile::encodeName(QDir::tempPath()).constData(), &temporaryStatus) != 0
        || ::stat(QFile::encodeName(otherDevice.path()).constData(), &otherStatus) != 0 || temporaryStatus.st_dev == otherStatus.st_dev)
        GTEST_SKIP() << "no second file system for a temporary folder";
    storageServer.on("GET", artifactPath, FakeResponse::bytes(file, "application/octet-stream"));
    const auto published =
        awaitResult(DirectReleaseArtifact::downloadVerified(release(file), {}, transport, storage, otherDevice.path()));
    ASSERT_TRUE(published.ok()) << published.error().message.toStdString();
    QFile copy(published.value());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), file);
    EXPECT_EQ(QDir(otherDevice.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(published.value()).fileName()});
}

// Every failing download must leave both the destination and the temporary folder empty.
TEST_F(DirectReleaseTest, FailedDownloadsLeaveNothingBehind)
{
    using Kind = DirectReleaseDownloadError::Kind;
    // The backend serves the file under any /releases/ path, and the storage server serves it at
    // /moved.AppImage, so a followed redirect would succeed. The redirect rows still fail, and the
    // backend records no request.
    const QString elsewhere = backend.url(artifactPath.mid(1)).toString();
    storageServer.on("GET", QStringLiteral("/moved.AppImage"), FakeResponse::bytes(file, "application/octet-stream"));
    backend.onPrefix("GET", QStringLiteral("/releases/"), FakeResponse::bytes(file, "application/octet-stream"));
    struct Row
    {
        const char *name;
        FakeResponse response;
        Kind kind;
    };
    // One appended byte breaks the digest, and one byte over maximumBytes is too large. A body cut
    // after 100 bytes is a transport error. A 404 or any redirect, even to the same host and port,
    // is an invalid response.
    const QList<Row> rows{
        {"digest mismatch", FakeResponse::bytes(file + "!", "application/octet-stream"), Kind::checksumMismatch},
        {"oversized", FakeResponse::filler(DirectReleaseArtifact::maximumBytes + 1, "application/octet-stream"), Kind::responseTooLarge},
        {"truncated", FakeResponse::bytes(file, "application/octet-stream").truncatedAfter(100), Kind::transport},
        {"not found", FakeResponse::bytes("gone", "text/plain", 404), Kind::invalidResponse},
        {"redirect on the host", FakeResponse::redirect(QUrl(QStringLiteral("https://localhost:%1/moved.AppImage").arg(storageServer.port()))),
         Kind::invalidResponse},
        {"redirect to another host", FakeResponse::redirect(QUrl(elsewhere)), Kind::invalidResponse},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        storageServer.on("GET", artifactPath, row.response);
        EXPECT_EQ(kindOf(download(release(file))), row.kind);
        EXPECT_TRUE(downloaded().isEmpty());
        EXPECT_TRUE(leftoverDownloads().isEmpty());
    }
    EXPECT_TRUE(backend.requests().isEmpty());

    // Build 22 no longer matches the build21 URL, so the release is untrusted. It fails as invalid
    // metadata before any request reaches storage, whose records clearRecords emptied first.
    DirectLatestRelease untrusted = release(file);
    untrusted.build = 22;
    storageServer.clearRecords();
    EXPECT_EQ(kindOf(download(untrusted)), Kind::invalidMetadata);
    EXPECT_TRUE(storageServer.requests().isEmpty());
}

// A held response keeps the download in flight, which exposes one staging file readable and
// writable only by its owner. Cancelling ends the download as a transport error and removes that
// file.
TEST_F(DirectReleaseTest, CancelAndAnUnusableFolderLeaveNothingBehind)
{
    storageServer.on("GET", artifactPath, FakeResponse::bytes(file, "application/octet-stream").heldUntilReleased());
    const CancelToken cancel = CancelToken::create();
    auto task = DirectReleaseArtifact::downloadVerified(release(file), cancel, transport, storage, downloads.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return storageServer.inFlight() == 1; }));
    EXPECT_EQ(leftoverDownloads().size(), 1);
    // Masks out owner and user read and write; no other permission bit may remain.
    EXPECT_EQ(QFileInfo(QDir(QDir::tempPath()).filePath(leftoverDownloads().value(0))).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    cancel.cancel();
    EXPECT_EQ(kindOf(awaitResult(std::move(task))), DirectReleaseDownloadError::Kind::transport);
    EXPECT_TRUE(leftoverDownloads().isEmpty());
    // Lets the held response go so the server is not left waiting.
    storageServer.releaseHeldResponses();

    storageServer.on("GET", artifactPath, FakeResponse::bytes(file, "application/octet-stream"));
    // A regular file stands where the destination's parent folder would be, so the destination
    // cannot be made. The download fails as destinationUnavailable and adds nothing beside that
    // file.
    const QString blocked = downloads.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(writeFile(blocked, "x"));
    const auto result = awaitResult(DirectReleaseArtifact::downloadVerified(release(file), {}, transport, storage, blocked + "/Downloads"));
    EXPECT_EQ(kindOf(result), DirectReleaseDownloadError::Kind::destinationUnavailable);
    EXPECT_EQ(downloaded(), QStringList{QStringLiteral("not-a-folder")});
}

// The folder is checked against the isolated test root, so it is resolved from the test's home
// rather than the real one.
TEST(DirectReleaseArtifact, DownloadsGoToTheUsersDownloadFolder)
{
    EXPECT_TRUE(DirectReleaseArtifact::downloadsFolder().startsWith(isolatedRoot() + QStringLiteral("/home/")));
    EXPECT_TRUE(DirectReleaseArtifact::downloadsFolder().endsWith(QStringLiteral("/Downloads")));
}
