// The deployment settings of every Vesk library, one line each.
//
// VESK_SETTING(NAME, "built-in value", Scope, "what it is")
//
// The build turns each line into the CMake cache variable VESK_<NAME>, whose
// value replaces the built-in one. At run time the environment variable
// VESK_<NAME> overrides a Runtime setting; a BuildOnly setting ignores the
// environment, because files stored on users' machines depend on it.
//
// Hosts that receive data default to names under .invalid, so that a build
// nobody configured sends nothing to a stranger. Keep this file free of real
// credentials: deployers set them at build time or in the environment.
//
// Keep each entry on one line: the build reads this file.

// clang-format off
VESK_SETTING(COMMON_DATA_DIR, "/var/lib", Runtime, "Folder for application data shared by all users of the machine")
VESK_SETTING(MACHINE_LOCK_DIR, "/tmp/vesk-locks", Runtime, "Folder of the lock files shared by all users; made sticky and writable by all")
VESK_SETTING(PROBE_HOST, "probe.vesk.invalid", Runtime, "Public host name looked up when the wizard library loads")
VESK_SETTING(SERVICE_HOST, "services.vesk.invalid", Runtime, "Service host looked up after the public probe host answered")
VESK_SETTING(PROXY_PROBE_URL, "http://probe.vesk.invalid/", Runtime, "URL whose proxy the start-up proxy reading asks for")
VESK_SETTING(TEST_HOST, "connect.vesk.invalid", Runtime, "Host of the wizard's connection test")
VESK_SETTING(WIZARD_CAPTION, "Vesk Setup", Runtime, "Source text of the wizard window's caption, translated under the key IDS_CAPTION")
VESK_SETTING(CONSUMER_KEY, "", Runtime, "OAuth consumer key of the account service")
VESK_SETTING(CONSUMER_SECRET, "", Runtime, "OAuth consumer secret of the account service, enciphered")
VESK_SETTING(CONSUMER_KEY_STAGING, "", Runtime, "OAuth consumer key of the staging account service")
VESK_SETTING(CONSUMER_SECRET_STAGING, "", Runtime, "OAuth consumer secret of the staging account service, enciphered")
VESK_SETTING(PASS_PHRASE, "", Runtime, "Pass phrase that deciphers the consumer secrets")
VESK_SETTING(FALLBACK_SECRET, "", Runtime, "Consumer secret used when the enciphered one cannot be deciphered")
VESK_SETTING(DIRECTORY_URL, "https://directory.vesk.invalid", Runtime, "Scheme, host and port of the service directory the wizard library asks for service URLs")
VESK_SETTING(DIRECTORY_SERVICES, "ENROL_SERVER_V1:enrolurl", Runtime, "Services the wizard library needs from the directory: id:keystem pairs separated by commas")
VESK_SETTING(FALLBACK_HOST, "fallback.vesk.invalid", Runtime, "Host the wizard's connection test asks by HTTPS through a proxy when the test host cannot be reached")
VESK_SETTING(REPORT_NAMESPACE_HOST, "schemas.vesk.invalid", Runtime, "Host part of the namespace name in the wizard library's error-report log")
VESK_SETTING(USAGE_HOST, "usage.vesk.invalid", Runtime, "Host that receives the usage transcripts")
VESK_SETTING(USAGE_HOST_BETA, "usage-beta.vesk.invalid", Runtime, "Host that receives the usage transcripts of beta releases")
VESK_SETTING(USAGE_SCRAMBLE_KEY, "Vk7#qM2!xR9+tL4=z", BuildOnly, "17-byte key that scrambles the usage library's stored files")
VESK_SETTING(METERLY_PROXY_PROBE_URL, "http://www.vesk.invalid/", Runtime, "URL whose proxy the usage upload asks the proxy script for")
VESK_SETTING(ACCOUNT_SERVICE_URL, "https://accounts.vesk.invalid", Runtime, "Scheme, host and port of the account service that signs users in")
VESK_SETTING(ACCOUNT_SERVICE_URL_STAGING, "https://accounts-staging.vesk.invalid", Runtime, "Scheme, host and port of the staging account service")
VESK_SETTING(KVO_PROBE_ADDRESS, "kvo-probe.vesk.invalid", Runtime, "First host the dialog host pings before following a policy link (a fixed address in deployments)")
VESK_SETTING(KVO_PROBE_HOST, "www.vesk.invalid", Runtime, "Second host the dialog host pings: the maker's public web site")
VESK_SETTING(KVO_PRIVACY_LINK, "https://www.vesk.invalid/privacy", Runtime, "Web address of the maker's privacy policy, shown in the consent form")
VESK_SETTING(KVO_EXPORT_COMPLIANCE_LINK, "https://www.vesk.invalid/export-compliance", Runtime, "Web address of the maker's export-compliance policy")
// clang-format on
