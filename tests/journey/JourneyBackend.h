#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "support/FakeHttpsServer.h"

namespace lumerant::test {

// The backend and the sign-in services' stand-ins on one TLS server on 127.0.0.1: the maker's
// backend at the root (images, the account, and the subject of a prompt, always an original one),
// Google's OAuth endpoints under "/google" and the attestation exchange under "/attestation".
// Image requests are answered with a new image each, after the delay the test sets; a test can
// script what the next requests get instead: a 429 with Retry-After, a 500, a 401
// `authentication_revoked`, or an image held until released (paid when it is let go). Every answer
// that carries an image is a paid one, kept with its job's id; the account's credits go down by two
// (a request with a source) for each.
class JourneyBackend
{
public:
    enum class Answer { image, rateLimited, serverError, revoked, held };

    static constexpr int startingCredits = 1000;
    static constexpr int creditsPerImage = 2;

    JourneyBackend();

    FakeHttpsServer &server() { return m_server; }
    QString url(const QString &path) const { return m_server.url(path).toString(); }

    // The answers of the next image requests, in turn; then images again.
    void script(QList<Answer> answers);
    // The answers of every request of the next job not seen before, in turn; then images again.
    void scriptNextJob(QList<Answer> answers);
    // Every image answer waits this long before it is sent.
    void setImageDelay(std::chrono::milliseconds delay);
    // Lets the answers held by Answer::held go; they count as paid from now on.
    void releaseHeld();
    // Lets them go to a client that is gone: never delivered, never paid.
    void dropHeld();

    // The job ids of the answers that carried an image, in the order they were made.
    QStringList paid() const;
    // The jobs that were sent again after an answer for them had been made (paid, or held).
    QStringList resentAfterPaid() const;
    int credits() const;
    // The job ids of the image requests, oldest first.
    QStringList imageRequests() const;
    // When the requests of this job arrived, oldest first.
    QList<std::chrono::steady_clock::time_point> arrivals(const QString &jobID) const;
    // The jobs given a script by scriptNextJob(), in the order they came.
    QStringList scriptedJobs() const;
    int peakInFlight() const { return m_server.peakInFlight(); }

    // What the ledger holds for one job: its image requests, and its answers that were paid.
    struct JobLedger {
        int sends = 0;
        int paid = 0;
    };
    // Every job sent so far, by the id its requests carry.
    QHash<QString, JobLedger> ledger() const;
    // For each request of this job, oldest first: the job whose answer it sent back as its
    // reference image (the batch's anchor), told by the answer's colour; empty for a request that
    // sent none.
    QStringList anchorsSentWith(const QString &jobID) const;
    int inFlight() const { return m_server.inFlight(); }

private:
    FakeResponse answerImage(const RecordedRequest &request);

    FakeHttpsServer m_server;
    struct State {
        std::mutex mutex;
        QList<Answer> script;
        QList<QList<Answer>> nextJobScripts;
        QHash<QString, QList<Answer>> jobScripts;
        QStringList scriptedJobs;
        QSet<QString> seenJobs;
        QStringList paid;
        QStringList held;
        QStringList resentAfterPaid;
        // The job each image answer was made for; answer n is the list's (n - 1)th.
        QStringList answered;
        std::chrono::milliseconds imageDelay{0};
        int counter = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace lumerant::test
