/*
 * Builds the UI text key that names a commerce platform.
 */
#include "model/CommerceWorkflow.h"

namespace lumerant::CommercePlatforms {

QString titleKey(CommercePlatform platform)
{
    return QStringLiteral("platform_") + rawValue(platform);
}

} // namespace lumerant::CommercePlatforms
