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
# The release file's name in that storage: the stem, where {version} and {build} stand for the
# release's version and build number, and the extension. This build's own kind of artifact by default.
set(LUMERANT_RELEASE_FILE_STEM "KOVRA_LUMERANT_v{version}_build{build}-${CMAKE_SYSTEM_PROCESSOR}" CACHE STRING
    "Stem of the direct-channel release file's name ({version} and {build} are filled in)")
set(LUMERANT_RELEASE_FILE_EXTENSION "AppImage" CACHE STRING "Extension of the direct-channel release file")
set(LUMERANT_APPLE_SERVICE_ID "" CACHE STRING "Sign in with Apple service identifier")
set(LUMERANT_APPLE_REDIRECT_URI "" CACHE STRING "Sign in with Apple redirect URI")
set(LUMERANT_APPLE_CALLBACK_SCHEME "" CACHE STRING "Sign in with Apple callback scheme")
set(LUMERANT_IDENTITY_TOOLKIT_BASE_URL "https://identitytoolkit.googleapis.com" CACHE STRING
    "Identity service REST base (accounts:* methods live under <base>/v1/)")
set(LUMERANT_SECURE_TOKEN_BASE_URL "https://securetoken.googleapis.com" CACHE STRING
    "Identity service secure-token base (<base>/v1/token)")
# The maker's web domain (website, privacy and terms pages) and support address; reserved
# placeholder names until the real ones are configured.
set(LUMERANT_WEB_DOMAIN "talverin.example" CACHE STRING "The maker's web domain")
set(LUMERANT_SUPPORT_EMAIL "support@talverin.example" CACHE STRING "The maker's support e-mail address")
