#pragma once
// The select dictionaries compiled into the dialog host, in the layout that
// KVOPipeFacility::readSelectDictionaries reads: per dictionary its name, its
// parent's name (or null), then entries of four texts (key, translation
// context or null, value, text id or null), then a null; a null name ends a
// table. Each facility has a null-terminated array of tables.

namespace kvohost {

/// The tables of the "vesk" facility, in reading order.
const char* const* const* veskSelectTables();
/// The tables of the "kvo" facility, in reading order.
const char* const* const* kvoSelectTables();

}  // namespace kvohost
