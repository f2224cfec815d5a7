/*
 * Answers the app's HTTPS calls from a FakeHttpsServer and keeps a ledger of its image requests.
 * The constructor registers fixed answers for the sign-in, attestation, health, release and
 * subject routes, an account answer computed from paid images, and sends both image routes to
 * answerImage. answerImage picks each request's answer from a per-job script, then the shared
 * script, then a plain image. Each image answer gets the next counter number and a PNG in that
 * number's colour, so anchorsSentWith can later tell which answer a request sent back. Test-side
 * queries read the shared State under its mutex, or the server's recorded requests.
 */
#include "JourneyBackend.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace lumerant::test {

namespace {

// Builds three dot-separated parts: a header naming algorithm "none" and the claims as compact
// JSON, both base64url without padding, then the literal "sig", so it splits like a JWT but
// carries no real signature.
QString unsignedToken(const QJsonObject &claims)
{
    const auto part = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"none"})") + QLatin1Char('.') + part(QJsonDocument(claims).toJson(QJsonDocument::Compact))
        + QStringLiteral(".sig");
}

// A colour of its own for every answer, so that no two results are the same file and an image
// sent back tells which answer it was.
QColor answerColour(int number)
{
    // Hue steps by 37 degrees and brightness by 13 within 60..249, with saturation fixed at 200:
    // answer 1 is hue 37, value 73; answer 2 is hue 74, value 86; answer 10 wraps to hue 10, value
    // 190.
    return QColor::fromHsv((number * 37) % 360, 200, 60 + (number * 13) % 190);
}

// A 320×320 PNG of one flat colour, base64 inside the images API shape
// {"data":[{"b64_json":...}]}.
QByteArray imageAnswer(int number)
{
    QImage image(320, 320, QImage::Format_RGB32);
    image.fill(answerColour(number));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonObject{
                                          {QStringLiteral("b64_json"), QString::fromLatin1(png.toBase64())}}}}})
        .toJson(QJsonDocument::Compact);
}

// The body is {"error":{"code":...,"message":...}} with the given HTTP status.
FakeResponse errorAnswer(int status, const char *code, const char *message)
{
    return FakeResponse::json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), QString::fromLatin1(code)},
                                                                                {QStringLiteral("message"), QString::fromLatin1(message)}}}},
                              status);
}

bool isImageRequest(const RecordedRequest &request)
{
    return request.path.startsWith(QLatin1String("/v1/images/"));
}

QString jobOf(const RecordedRequest &request)
{
    return QString::fromLatin1(request.header("X-Image-Job-ID"));
}

// The answer whose colour the middle of the image has, give or take what re-encoding it as a JPEG
// changes; 0 when it is none of them.
qsizetype answerNumber(const QImage &image, qsizetype answers)
{
    // Bytes that QImage cannot decode give a null image, and so no answer.
    if (image.isNull())
        return 0;
    const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
    qsizetype nearest = 0;
    // The cutoff is a squared distance of 432, about 12 per channel. A colour at or past it
    // matches nothing, and the strict < keeps the lower number on a tie.
    int shortest = 3 * 12 * 12;
    // Only answers 1..answers are compared, so only answers made so far can match.
    for (qsizetype number = 1; number <= answers; ++number) {
        const QColor colour = answerColour(static_cast<int>(number));
        const int dr = colour.red() - seen.red();
        const int dg = colour.green() - seen.green();
        const int db = colour.blue() - seen.blue();
        if (dr * dr + dg * dg + db * db < shortest) {
            shortest = dr * dr + dg * dg + db * db;
            nearest = number;
        }
    }
    return nearest;
}

} // namespace

JourneyBackend::JourneyBackend()
{
    // These routes answer the same bytes every time; only the account and image routes compute
    // their answer per request.
    m_server.onPrefix("POST", QStringLiteral("/attestation/"),
                      FakeResponse::json(R"({"token":"journey-attestation","ttl":"3600s"})"));
    m_server.on("POST", QStringLiteral("/google/token"),
                FakeResponse::json(QJsonObject{
                    {QStringLiteral("id_token"), unsignedToken({{QStringLiteral("sub"), QStringLiteral("google-ada")},
                                                                {QStringLiteral("email"), QStringLiteral("ada@example.com")},
                                                                {QStringLiteral("email_verified"), true}})},
                    {QStringLiteral("access_token"), QStringLiteral("google-access")}}));
    m_server.on("GET", QStringLiteral("/google/v1/userinfo"),
                FakeResponse::json(R"({"email":"ada@example.com","name":"Ada Journey"})"));
    m_server.on("GET", QStringLiteral("/health"), FakeResponse::json(R"({"status":"ok"})"));
    m_server.on("GET", QStringLiteral("/releases/direct/latest"), errorAnswer(404, "not_found", "no release"));
    // The account handler holds its own copy of the shared pointer and so reads the same State as
    // the test-side methods.
    const std::shared_ptr<State> state = m_state;
    m_server.on("GET", QStringLiteral("/v1/account"), [state](const RecordedRequest &) {
        const std::lock_guard lock(state->mutex);
        // Credits come from paid answers only: with three paid it reports 1000 - 2 × 3 = 994. Held
        // answers cost nothing until releaseHeld moves them to paid.
        const int credits = startingCredits - creditsPerImage * static_cast<int>(state->paid.size());
        return FakeResponse::json(QStringLiteral(R"({"account_type":"standard","available_credit_units":%1})").arg(credits).toUtf8());
    });
    // The prompt page's anime prompts name no known character.
    m_server.on("POST", QStringLiteral("/v1/subjects/resolve"),
                FakeResponse::json(R"({"kind":"original_anime","selection_type":"original_anime","source_character_mention":"",)"
                                   R"("franchise_name":"","character_name":"","generation_identity_prompt":""})"));
    // Both image routes share answerImage, so one job's script and the answer counter span edits
    // and generations alike.
    const auto image = [this](const RecordedRequest &request) { return answerImage(request); };
    m_server.on("POST", QStringLiteral("/v1/images/edits"), image);
    m_server.on("POST", QStringLiteral("/v1/images/generations"), image);
}

FakeResponse JourneyBackend::answerImage(const RecordedRequest &request)
{
    const QString job = QString::fromLatin1(request.header("X-Image-Job-ID"));
    const std::lock_guard lock(m_state->mutex);
    // An answer made or held for this job is on its way or paid already: buying it again is the fault.
    if (m_state->paid.contains(job) || m_state->held.contains(job))
        m_state->resentAfterPaid.append(job);
    // A job takes the next per-job script only on its first request. A job first seen while
    // nextJobScripts is empty stays unscripted, and its later requests never pull one.
    if (!m_state->seenJobs.contains(job) && !m_state->nextJobScripts.isEmpty()) {
        m_state->jobScripts.insert(job, m_state->nextJobScripts.takeFirst());
        m_state->scriptedJobs.append(job);
    }
    m_state->seenJobs.insert(job);
    // operator[] adds an empty plan for an unscripted job, which falls through to the shared
    // script and then to a plain image.
    QList<Answer> &planned = m_state->jobScripts[job];
    Answer answer = Answer::image;
    if (!planned.isEmpty())
        answer = planned.takeFirst();
    else if (!m_state->script.isEmpty())
        answer = m_state->script.takeFirst();
    // Error answers return before the counter moves: they make no image, add nothing to answered
    // and cost no credits.
    switch (answer) {
    case Answer::rateLimited:
        return errorAnswer(429, "rate_limited", "Too many requests. Limit 600 per minute").withHeader("Retry-After", "1");
    case Answer::serverError:
        return errorAnswer(500, "internal", "The server failed");
    case Answer::revoked:
        return errorAnswer(401, "authentication_revoked", "The session was revoked");
    case Answer::held:
    case Answer::image:
        break;
    }
    m_state->answered.append(job);
    // Pre-increment numbers answers from 1, so answer n matches answered[n - 1] and
    // answerColour(n). The test's delay applies to held answers too.
    FakeResponse response = FakeResponse::json(imageAnswer(++m_state->counter)).withDelay(m_state->imageDelay);
    if (answer == Answer::held) {
        // A held answer goes into held instead of paid; releaseHeld or dropHeld decides which it
        // becomes.
        m_state->held.append(job);
        return response.heldUntilReleased();
    }
    m_state->paid.append(job);
    return response;
}

void JourneyBackend::script(QList<Answer> answers)
{
    const std::lock_guard lock(m_state->mutex);
    // Replaces whatever is left of an earlier script rather than adding to it.
    m_state->script = std::move(answers);
}

void JourneyBackend::scriptNextJob(QList<Answer> answers)
{
    const std::lock_guard lock(m_state->mutex);
    // Appends, so several calls serve consecutive new jobs in the order the calls were made.
    m_state->nextJobScripts.append(std::move(answers));
}

QStringList JourneyBackend::scriptedJobs() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->scriptedJobs;
}

QList<std::chrono::steady_clock::time_point> JourneyBackend::arrivals(const QString &jobID) const
{
    QList<std::chrono::steady_clock::time_point> times;
    // Reads the server's recorded requests rather than State, so it needs no lock. Requests
    // answered with errors count too.
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path.startsWith(QLatin1String("/v1/images/")) && QString::fromLatin1(request.header("X-Image-Job-ID")) == jobID)
            times.append(request.arrival);
    }
    return times;
}

void JourneyBackend::releaseHeld()
{
    {
        const std::lock_guard lock(m_state->mutex);
        // State is updated under the lock, and the server lets the responses go only after the
        // lock is dropped. By then their jobs already count in paid() and credits().
        m_state->paid.append(m_state->held);
        m_state->held.clear();
    }
    m_server.releaseHeldResponses();
}

void JourneyBackend::dropHeld()
{
    {
        const std::lock_guard lock(m_state->mutex);
        // Dropped jobs leave held without reaching paid, though their answers stay in answered and
        // keep their counter numbers.
        m_state->held.clear();
    }
    m_server.releaseHeldResponses();
}

void JourneyBackend::setImageDelay(std::chrono::milliseconds delay)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->imageDelay = delay;
}

QStringList JourneyBackend::paid() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->paid;
}

int JourneyBackend::credits() const
{
    const std::lock_guard lock(m_state->mutex);
    return startingCredits - creditsPerImage * static_cast<int>(m_state->paid.size());
}

QStringList JourneyBackend::resentAfterPaid() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->resentAfterPaid;
}

QStringList JourneyBackend::imageRequests() const
{
    QStringList sent;
    // Repeats are kept: a job sent three times appears three times.
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path.startsWith(QLatin1String("/v1/images/")))
            sent.append(QString::fromLatin1(request.header("X-Image-Job-ID")));
    }
    return sent;
}

QHash<QString, JourneyBackend::JobLedger> JourneyBackend::ledger() const
{
    QHash<QString, JobLedger> jobs;
    // sends counts every image request, error answers included, while paid counts only answers
    // that carried an image.
    for (const RecordedRequest &request : m_server.requests()) {
        if (isImageRequest(request))
            ++jobs[jobOf(request)].sends;
    }
    // paid() takes the lock itself, so the lock is not held here.
    for (const QString &job : paid())
        ++jobs[job].paid;
    return jobs;
}

QStringList JourneyBackend::anchorsSentWith(const QString &jobID) const
{
    QStringList answered;
    {
        const std::lock_guard lock(m_state->mutex);
        // The answered list is copied under the lock and the lock is dropped before the requests
        // are scanned.
        answered = m_state->answered;
    }
    QStringList anchors;
    for (const RecordedRequest &request : m_server.requests()) {
        if (!isImageRequest(request) || jobOf(request) != jobID)
            continue;
        // The job's own source goes first; a reference after it is the batch's anchor.
        QString anchor;
        // When a request carries several auxiliary_reference parts, the last one decides.
        for (const RecordedPart &part : request.parts) {
            if (part.fileName.startsWith("auxiliary_reference")) {
                // answered.size() limits the search to answers made so far. Number n maps back to
                // answered[n - 1]: a reference coloured like answer 3 names the job of the third
                // image answer.
                const qsizetype number = answerNumber(QImage::fromData(part.content), answered.size());
                anchor = number > 0 ? answered.at(number - 1) : QStringLiteral("(not an answer)");
            }
        }
        // A request with no such part adds an empty string, so the list keeps one entry per
        // request.
        anchors.append(anchor);
    }
    return anchors;
}

} // namespace lumerant::test
