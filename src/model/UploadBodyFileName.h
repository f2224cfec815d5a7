#pragma once

#include <QLatin1String>

namespace lumerant::UploadBodyFileName {

// An edit request's body is written to "Lumerant-<UUID>.multipart" in the temporary folder; start-up
// clean-up finds the ones a crash left behind by the same prefix and extension.
inline constexpr QLatin1String prefix("Lumerant-");
inline constexpr QLatin1String extension("multipart");

} // namespace lumerant::UploadBodyFileName
