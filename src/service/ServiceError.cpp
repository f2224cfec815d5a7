#include "service/ServiceError.h"

namespace lumerant {

AppError ServiceError::asAppError() const
{
    if (m_appError)
        return *m_appError;
    return AppError::network(m_description);
}

QString ServiceError::localizedDescription() const
{
    if (m_appError)
        return m_appError->errorDescription();
    return m_description;
}

} // namespace lumerant
