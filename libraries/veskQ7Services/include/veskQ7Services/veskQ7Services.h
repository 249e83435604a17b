#pragma once
// Signs a user in to the account service (OAuth 1.0a) in a modal window and
// hands back the user's identity GUID or an error code.
//
// Threads: every call, construction and destruction included, belongs on the
// GUI thread of the process's QApplication, which must exist first.
// startAutentification() runs nested event loops: the process's other timers,
// sockets and windows are served meanwhile, except a timer whose own slot made
// the call, which fires again only after it returns. One object signs in once;
// a process may sign in any number of times, one object after the other.
// The object must outlive the call: do not delete it from a timer or socket
// handler that runs inside startAutentification().
//
// Use: construct; call the setters in any order; call startAutentification()
// once; read GetOrduGuidString() (true) or GetErrorCode() (false); delete.
//
// Deployment settings read (environment variables of the same name override
// the built-in values): VESK_ACCOUNT_SERVICE_URL, VESK_ACCOUNT_SERVICE_URL_STAGING,
// VESK_CONSUMER_KEY, VESK_CONSUMER_SECRET, VESK_CONSUMER_KEY_STAGING,
// VESK_CONSUMER_SECRET_STAGING, VESK_PASS_PHRASE, VESK_FALLBACK_SECRET; and the
// optional override file "veskQ7Services.ini" in the temporary folder, used
// only when it is a regular file of the user's own (or root's) that others cannot write.

#include <veskQ7Services/veskq7services_export.h>

#include <QString>

class veskQ7servicesControlller;

/// Result of a sign-in. Values 1 to 6 are the OAuth layer's error codes.
enum veskQ7ServicesError {
  veskQ7ServicesNoError = 0,                 ///< signed in: the identity GUID was received
  veskQ7ServicesNetworkError = 1,            ///< empty reply, reply time-out, no connection, untrusted peer
  veskQ7ServicesRequestEndpointError = 2,    ///< an endpoint URL is not a valid http(s) URL
  veskQ7ServicesRequestValidationError = 3,  ///< a request lacks a parameter (e.g. no consumer key)
  veskQ7ServicesRequestUnauthorized = 4,     ///< a request needed tokens the service never gave
  veskQ7ServicesRequestError = 5,            ///< the service reported a problem, or gave no usable GUID
  veskQ7ServicesManagerError = 6,      ///< the OAuth layer cannot send requests (not produced: it always can)
  veskQ7ServicesCancelledByUser = 9,   ///< the user closed the window (or pressed Escape)
  veskQ7ServicesSslNotSupported = 10,  ///< TLS is not available in this process
  veskQ7ServicesNotFinished = 11,      ///< initial value
  veskQ7ServicesMessageExpired = 12,   ///< the service found the request's time stamp stale
};

class VESKQ7SERVICES_EXPORT veskQ7Services {
 public:
  /// Reads the settings, builds the (hidden) window and applies the user's
  /// system proxy as the process's application-wide proxy. Afterwards
  /// GetErrorCode() is 11, or 10 when TLS is not available. Does not block.
  veskQ7Services();
  /// Deletes the window and every pending request.
  ~veskQ7Services();
  veskQ7Services(const veskQ7Services&) = delete;
  veskQ7Services& operator=(const veskQ7Services&) = delete;

  /// Sent with the request-token call as "x_oauth_tnwk_product_line_code"; empty by default.
  void setProductLineCode(const QString& productLineCode);
  /// Sent with the request-token call as "x_oauth_tnwk_serial_number"; empty by default.
  void setSerialNumber(const QString& serialNumber);
  /// Title of the sign-in window; empty by default.
  void setWindowsTitle(const QString& title);
  /// Text under the loading animation until the first page has loaded; empty by default.
  void setConnectingLabel(const QString& text);
  /// Locale such as "de_DE"; "_" becomes "-" and leads the Accept-Language header.
  /// "en-US" by default.
  void setLocale(const QString& locale);
  /// Process id of the requesting client. Above 0: while that process owns the
  /// foreground window, the sign-in window keeps itself in front. -1 by default.
  void setParentPID(long pid);

  /// Runs the sign-in and blocks, processing events, until it has finished:
  /// the GUID arrived (true), a step failed, a reply time-out expired (30 s by
  /// default, per step) or the user closed the window (false). Shows no window
  /// when the sign-in has already failed. Call once.
  bool startAutentification();

  /// 11 before the sign-in (10 without TLS); afterwards 0 exactly when startAutentification() returned true.
  veskQ7ServicesError GetErrorCode();
  /// The user id from the access-token reply; empty until then.
  QString GetUserIdString() const;
  /// The identity GUID; empty unless the sign-in succeeded.
  QString GetOrduGuidString() const;

 private:
  veskQ7servicesControlller* controller_;  // owned
};
