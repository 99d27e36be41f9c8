// Moving series between worksheet columns (the series store) and the attached DSF
// of either generation: saving, loading by path and by pattern, writing loaded
// columns back, erasing series and recording X links.
//
// A series is read into memory and checked (FirstSlot, index span, the data chain
// against the chunk count its header needs) before it is installed in a column, so
// a damaged series never breaks the store's chain and a failed read leaves the
// column as it was. A save never writes over the chain of the series it replaces:
// the new chain goes into free or appended records, the series' header record
// switches to it, and the old chain is free after that (DsfWriteBatch orders the
// writes); the column counts as saved only when all of it is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/dsf_format.h"
#include "data/dsf_walk.h"
#include "data/series_store.h"

namespace zk {

inline constexpr std::string_view kNotASeriesSuffix = " is not a series";
inline constexpr std::string_view kLoadOverflowMessage = "LOAD ovflow";
inline constexpr std::string_view kXNotAvailPrefix = "Warning, x not avail for ";
inline constexpr std::string_view kXSeriesMissingMessage = "X series missing";
inline constexpr std::string_view kYSeriesNameErrorMessage = "Y series name error";

// ErrorFlag := no DSF, the column holds no series (silently), the parent DSDir is
// missing, the name is refused (empty, pattern characters, too long, a completed
// path over 87 characters), a DSDir of that name exists ("<path> is not a series"),
// or the DSF cannot be written.
void SaveColumnAsSeries(ColumnRecord& column, std::string_view path);
// Saves each column as SaveColumnAsSeries would, one after another, stopping at
// the first that sets ErrorFlag; the writes go out together at the end, in few
// large transfers, as one batch (chains that these saves replace are reused by
// later saves, not by the saves of the same batch).
struct ColumnSave {
  ColumnRecord* Column;
  std::string Path;
};
void SaveColumnsAsSeries(std::span<const ColumnSave> saves);
// Whether a load ties the column to the column that holds its X series ("Warning,
// x not avail for <path>" when none does), or leaves it without an X: for a
// series that only passes through memory on its way back into the DSF, whose save
// drops the link anyway.
enum class XLinkLoad { Resolve, Ignore };
// ErrorFlag := the path names no series ("<path> is not a series"), the walk
// fails, or the series is damaged (the column then keeps what it held).
// The result tells a path that names no series apart from every other failure.
enum class SeriesLoad { Loaded, NotASeries, Failed };
SeriesLoad LoadSeriesToColumn(ColumnRecord& column, std::string_view path, XLinkLoad xLink = XLinkLoad::Resolve);
// Every matching series into the column that holds its path (case-insensitive) or
// else the next empty column from startColumn on. ErrorFlag := the walk failed or
// the columns ran out ("LOAD ovflow").
void LoadSeriesToColumns(int startColumn, std::string_view pattern);
// Writes the loaded column of each matching series back into it.
void ReplaceLoadedSeries(std::string_view pattern);
// Frees the slots of the matching series; their records serve later saves (the
// file does not shrink).
void EraseSeries(std::string_view pattern);
// Stores the X series' header record (0 for an empty X path) as the X link of every
// matching Y series. The X must be a series ("X series missing").
void SetXSeriesLink(std::string_view xPath, std::string_view yPattern);

// Reads the series whose header record is R into the column, which holds a series.
// Returns false (damage reported, column unchanged) when the series is unreadable.
bool ReadSeriesToColumn(ColumnRecord& column, std::int32_t headerRecord, std::string_view path);

// The walk actions (dsf_walk.cpp calls them for each series visited); each returns
// whether the walk goes on.
bool LoadWalkVisit(ColumnBase& columns, const DsfDirEntry& entry, const std::string& path);
// Before a load visits the series of a directory record: their header records in
// slot order, and the record's NextDirRecord. They are read ahead, together, where
// the file holds them one after another.
void PrefetchSeriesForLoad(std::span<const std::int32_t> headers, std::int32_t nextDirRecord);
// Frees what was read ahead and not loaded.
void ForgetPrefetchedSeries();
bool ReplaceWalkVisit(const DsfDirEntry& entry, const std::string& path);
bool SetXWalkVisit(const DsfDirEntry& entry, std::int32_t xRecord);
bool EraseSeriesWalkVisit(const DsfDirEntry& parent, const DsfDirEntry& entry);

}  // namespace zk
