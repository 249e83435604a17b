#pragma once
// The dialog host's decisions, as plain functions of their input.

#include <QString>

namespace kvohost {

/// A selection code from a decimal number or a selection name
/// ("selectionNone" ... "selectionNotShown", exact case); -1 otherwise.
long selectionFromString(const QString& text);

/// The image name of an icon number (0 to 16; reserved numbers give an
/// empty name); a null text outside that range.
QString iconNameForIndex(long number);

/// The resource path of an icon value ("1" gives ":/images/erroricon.png");
/// empty for anything that names no icon.
QString iconPathForValue(const QString& value);

/// Whether a text from a request may name a settings organisation or
/// application: it becomes a folder or file name, so it must be one plain
/// name (no separators, no "." or "..", no control characters, at most 64).
bool isSafeSettingsName(const QString& name);

/// Whether a text from a request may name the local policy page: one plain
/// file name ending in ".html" or ".htm".
bool isSafePageName(const QString& name);

/// Whether the relay may forward a request to `target` ("facility.method"):
/// not to itself, which would recurse without end.
bool isRelayTarget(const QString& target);

/// The pipe prefix: argv[1] when there is one (even empty), else the first
/// blank-separated word of PROCESS_ARGUMENTS, else the default for the program.
QString pipePrefixFrom(const char* argument1, const char* processArguments, const QString& defaultPrefix);

/// Whether the output of the ping program shows an answer of the host.
bool pingShowsReply(const QString& output);

}  // namespace kvohost
