#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "engine/BatchViewModel.h"

namespace lumerant {

// The workflow engine, as the workspace and the root hand it to QML.
struct BatchViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(lumerant::BatchViewModel)
    QML_NAMED_ELEMENT(BatchViewModel)
    QML_UNCREATABLE("made by the composition root, one per workflow")
};

} // namespace lumerant
