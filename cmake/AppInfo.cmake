# Build-time values of the application's information dictionary. An empty value means the key
# is absent, which the readers treat exactly as a missing information-property-list key.
set(LUMERANT_BUNDLE_ID "com.talverin.lumerant.direct" CACHE STRING "Bundle identifier")
set(LUMERANT_MARKETING_VERSION "${PROJECT_VERSION}" CACHE STRING "Marketing version")
set(LUMERANT_BUILD_NUMBER "1" CACHE STRING "Build number")
set(LUMERANT_DISTRIBUTION_CHANNEL "" CACHE STRING "Distribution channel (developer-id, ad-hoc, app-store, …)")
set(LUMERANT_SIGNING_MODE "" CACHE STRING "Signing mode")
option(LUMERANT_SIGNED "Report the build's code signature as valid" OFF)
set(LUMERANT_SERVICE_BASE_URL "" CACHE STRING "Backend base URL override")
# Where the direct channel's release files are published; placeholders until the real values are set.
set(LUMERANT_RELEASE_STORAGE_HOST "downloads.lumerant.kovra.app" CACHE STRING "Public storage host of the direct-channel releases")
set(LUMERANT_RELEASE_STORAGE_BUCKET "lumerant-releases" CACHE STRING "Storage bucket of the direct-channel releases")
set(LUMERANT_APPLE_SERVICE_ID "" CACHE STRING "Sign in with Apple service identifier")
set(LUMERANT_APPLE_REDIRECT_URI "" CACHE STRING "Sign in with Apple redirect URI")
set(LUMERANT_APPLE_CALLBACK_SCHEME "" CACHE STRING "Sign in with Apple callback scheme")
set(LUMERANT_IDENTITY_TOOLKIT_BASE_URL "https://identitytoolkit.googleapis.com" CACHE STRING
    "Identity service REST base (accounts:* methods live under <base>/v1/)")
set(LUMERANT_SECURE_TOKEN_BASE_URL "https://securetoken.googleapis.com" CACHE STRING
    "Identity service secure-token base (<base>/v1/token)")
