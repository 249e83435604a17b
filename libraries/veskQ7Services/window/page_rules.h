#pragma once
// Decisions of the sign-in window, as plain functions of their input.

#include <QString>
#include <QUrl>

namespace vesk::q7 {

/// True when `allow` occurs, ignoring case, in `urlText` before its query
/// ("?") and fragment ("#"): a page that merely mentions the Allow URL in its
/// query or fragment is not the Allow page.
bool isAllowPage(const QString& urlText, const QString& allow);

/// The URL of the authorization page as it is loaded: the full encoded text
/// with every "+" written as "%2B" and "&viewmode=desktop" appended.
QUrl authorizationLoadUrl(const QUrl& page);

/// Only these schemes are handed to the system's handler: http, https, mailto.
bool mayHandToSystem(const QUrl& url);

/// True when the URL's text begins with "mailto:", ignoring case.
bool isMailLink(const QUrl& url);

/// The value of the Accept-Language header for a window locale.
QByteArray acceptLanguage(const QByteArray& locale);

/// The window's locale for a locale text: its ASCII letters, digits and "-",
/// every "_" written as "-", up to the first other character (a blank, a line
/// break, ";"), where the tag ends.
QByteArray windowLocale(const QString& locale);

}  // namespace vesk::q7
