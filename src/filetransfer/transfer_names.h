#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace telmir {

// Names of files as they cross the wire and land on disk. A received name comes from a peer
// that may run another system (separators `\` or `/`) or may be hostile, so it is only ever
// used inside the folder the user chose.

// The longest received name taken, in UTF-16 units, and the longest single component.
inline constexpr int MaxReceivedNameLength = 1024;
inline constexpr int MaxNameComponentLength = 255;

// The path inside `folder` for a received `name`, or nothing when the name would leave the
// folder or cannot be a file name there: empty, absolute (leading separator), a drive letter
// or any ':' , a ".." component, control characters, a component over the limit or a whole
// name over it. "." and empty components between separators are dropped. `folder` is used
// as given (no trailing separator needed); the result uses '/'.
std::optional<QString> confinedPath(const QString& folder, const QString& name);

// `path` when neither it nor its partial file exists, otherwise the first free
// "name (n).ext" beside it.
QString freeFileName(const QString& path);
// Where a file is written until it is complete.
QString partialFileName(const QString& path);

// Sender: the name a file travels under: its folder relative to `baseFolder` (with `\`
// separators, as peers on every system read them) followed by the file name. A file outside
// `baseFolder` travels under its bare name.
QString travellingName(const QString& path, const QString& baseFolder);

// Sender: the shortest folder part (with its trailing '/') among `paths`; on equal length the
// first path met keeps it.
QString baseFolderOf(const QStringList& paths);

// Sender: the paths with every folder replaced by the files under it (recursively, sorted by
// name, symbolic links not followed), and their total size. A path that cannot be read
// counts 0 bytes and stays in the list, so the peer hears of it.
struct ExpandedFiles {
    QStringList files;
    std::int64_t totalSize = 0;
};
ExpandedFiles expandPaths(const QStringList& paths);

} // namespace telmir
