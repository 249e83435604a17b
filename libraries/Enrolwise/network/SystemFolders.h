#pragma once
// The wizard library's system-wide settings folder, shared by the service-URI
// cache and the error-report log.

#include <QString>

namespace vesk::enrolwise {

/// <all-users data folder>/Tarnwick/Vesk: where the system-wide settings of
/// organisation "Tarnwick", application "Vesk", keep their files. The folder
/// may not exist. No trailing separator.
QString systemSettingsFolder();

/// `folder` with exactly one trailing "/" (an empty text stays empty).
QString withTrailingSeparator(const QString& folder);

}  // namespace vesk::enrolwise
