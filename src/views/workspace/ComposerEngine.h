#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "model/GenerationOptions.h"

namespace lumerant {

// What the prompt composer reads of the workflow's generation engine and the operations it calls.
// The engine owns every rule of a run; the composer only shows its state and forwards presses.
class ComposerEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual LumerantWorkflow workflow() const = 0;
    virtual QString prompt() const = 0;
    virtual GenerationMode mode() const = 0;
    virtual bool isFreeMode() const = 0;
    virtual bool isRunning() const = 0;
    virtual bool isPaused() const = 0;
    virtual bool hasUsableInput() const = 0;
    // What the workflow still needs before it can start, in the application's language.
    virtual QString missingInputMessage() const = 0;
    virtual bool hasSourceImages() const = 0;
    // The AI-data disclosure sheet is up.
    virtual bool showsConsentDisclosure() const = 0;
    virtual QString promptGenerateTitleKey() const = 0;
    virtual qint64 estimatedOutputCount() const = 0;
    virtual qint64 estimatedCreditUnits() const = 0;
    // Jobs generating now, in every batch.
    virtual int running() const = 0;
    virtual int previewTotal() const = 0;
    virtual int previewCompleted() const = 0;
    virtual int previewRunning() const = 0;
    virtual int previewFailed() const = 0;
    virtual int previewWaiting() const = 0;
    virtual std::optional<QUuid> currentPreviewBatchID() const = 0;
    virtual QList<QUrl> referenceImages() const = 0;
    virtual std::optional<QUrl> selectedReferenceURL() const = 0;

    virtual void setPrompt(const QString &prompt) = 0;
    virtual void setMode(GenerationMode mode) = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void retryFailed() = 0;
    virtual void selectReference(const QUrl &url) = 0;
    virtual void removeReference(const QUrl &url) = 0;

Q_SIGNALS:
    // Any of the values above may have changed.
    void changed();
    // The preview batch or the selected source became another one.
    void resultTargetChanged();
};

} // namespace lumerant
