#pragma once

#include <optional>

#include <QString>

#include "model/AppError.h"
#include "model/AppLanguage.h"

namespace lumerant {

// The outcome of the last finished cloud-service check, as the service card shows it.
class ServiceCheckPresentation
{
public:
    enum class Kind { available, unavailable, failure };

    static ServiceCheckPresentation available() { return ServiceCheckPresentation(Kind::available, std::nullopt); }
    static ServiceCheckPresentation unavailable() { return ServiceCheckPresentation(Kind::unavailable, std::nullopt); }
    static ServiceCheckPresentation failure(AppError error) { return ServiceCheckPresentation(Kind::failure, std::move(error)); }

    Kind kind() const { return m_kind; }
    const std::optional<AppError> &error() const { return m_error; }

    QString statusText(AppLanguage language) const;
    // Shown in the warning colour (orange) rather than the success colour (green).
    bool isWarning() const { return m_kind != Kind::available; }

private:
    ServiceCheckPresentation(Kind kind, std::optional<AppError> error) : m_kind(kind), m_error(std::move(error)) {}

    Kind m_kind;
    std::optional<AppError> m_error;
};

} // namespace lumerant
