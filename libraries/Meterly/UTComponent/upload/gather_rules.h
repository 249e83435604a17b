#pragma once
// Which files one upload takes: the decisions of the send cycle's gathering.

#include <cstdint>
#include <string_view>
#include <vector>

namespace meterly {

/// A transcript by its own name: ends with ".utt"; a hidden or half-written
/// temporary file never counts.
bool IsTranscriptFileName(std::u16string_view name);

/// A rotated log file or an upload copy of the log: "METERLY_" ... ".log";
/// temporary files never count.
bool IsLogFileName(std::u16string_view name);

/// A payload archive of an upload: a GUID in braces followed by ".zip", or
/// ".zip" alone (the name when no GUID could be made).
bool IsPayloadArchiveName(std::u16string_view name);

/// Adds `sizes` in order to `total` and answers how many are taken: the walk
/// stops at the first file after which `total` is greater than `limit` (that
/// file is not taken, but its size stays in `total`, as the caller logs it).
std::size_t TakeWithinLimit(const std::vector<std::uint64_t>& sizes, std::uint64_t limit,
                            std::uint64_t& total);

}  // namespace meterly
