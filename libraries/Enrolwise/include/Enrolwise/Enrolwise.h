/*
 * The wizard library's C interface.
 *
 * A host creates an instance, fills its attributes, runs wizards on it and
 * releases it. Every call is made on the host's UI thread (the thread that runs
 * or will run the Qt application object), takes no lock and never throws.
 * Texts are null-terminated UTF-16; a null handle is ignored by every call but
 * EWCreateInstance. A handle that was not returned by EWCreateInstance, or was
 * already released, is not detected.
 */
#ifndef ENROLWISE_ENROLWISE_H
#define ENROLWISE_ENROLWISE_H

#include <Enrolwise/enrolwise_export.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* A new instance with locale "en_US", no resource location or product files and
 * parent process -1; null when it cannot be made. */
ENROLWISE_EXPORT void* EWCreateInstance(void);

/* Frees the instance. */
ENROLWISE_EXPORT void EWReleaseInstance(void* handle);

/* Every attribute back to its value after creation. */
ENROLWISE_EXPORT void EWResetAttributes(void* handle);

/* Folder of the wizard's pages: the first maxLength characters of text (all of
 * them when maxLength is negative or not below the text's length). A null text
 * keeps the previous value. */
ENROLWISE_EXPORT void EWSetResourceLocation(void* handle, const char16_t* text, int maxLength);

/* Product resource file 0 or 1 (at most 255 characters, native separators
 * become slashes; on Linux a backslash is part of a file name). Kept only when
 * the file exists; other indexes are ignored. */
ENROLWISE_EXPORT void EWSetProductResourceValue(void* handle, int index, const char16_t* path);

/* Process id of the host window's process; above 0 the wizard follows that
 * process's foreground window to the front. */
ENROLWISE_EXPORT void EWSetParentPID(void* handle, int processId);

/* Stores a folder for the service-URL cache file with the instance, copied as
 * EWSetResourceLocation copies. Nothing in this library reads it: EWRunWizard
 * does not, and EWURIDiscover always uses the default folder. */
ENROLWISE_EXPORT void EWSetCustomURLIniPath(void* handle, const char16_t* text, int maxLength);

/* Locale of the run, language and country joined by "_" (for example "de_DE");
 * copied as EWSetResourceLocation copies. */
ENROLWISE_EXPORT void EWSetLocale(void* handle, const char16_t* name, int maxLength);

/* Whether the internet answered the name look-up started when the library was
 * loaded: -1 while it runs, then 1 (reachable) or 0. Does not wait. */
ENROLWISE_EXPORT int EWDetectInternet(void);

/* Refreshes the cached service URLs through the system proxy. Blocks for the
 * service directory's answer. 0 when every required service has a URL, else 1. */
ENROLWISE_EXPORT int EWURIDiscover(void);

/* Runs a wizard from startPage (a page file name under the resource folder's
 * "Webdepot/", or an http or https URL) with the library's default pages and
 * handlers, and returns when it has ended. When the process has no Qt
 * application object, the first call makes one and keeps it for later runs.
 * Result: 0 finished, 1 failure, 2 page handler result 4, 3 cancelled or closed,
 * 4 quit with stored error 10 or handler result 5, 5 handler result 7,
 * 6 handler result 6; -1 for a null handle or start page. A process whose Qt
 * application object has no widgets (not a QApplication) gets 1 at once, and so
 * does one without a reachable display (no DISPLAY, a display that is gone, or
 * a Qt platform plugin this library cannot judge): no application object is
 * made then, and the process is never ended by the toolkit. */
ENROLWISE_EXPORT int EWRunWizard(void* handle, const char16_t* startPage);

#ifdef __cplusplus
}
#endif

#endif
