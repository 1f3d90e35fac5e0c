#pragma once
#include <QString>
#include <QStringList>

namespace telmir {

class ImageCache;

// The emoticon list as the manager edits it: the first BaseCount lines are the shipped set,
// the rest the user's own. Pictures added are copied into the custom folder once (named by
// their digest and extension) and registered in the cache.
class EmoticonList {
public:
    static constexpr int BaseCount = 96;
    static constexpr qint64 MaxKilobytes = 1024; // whole kilobytes of a picture file

    enum class AddResult { Added, Missing, TooLarge };

    EmoticonList(QStringList& lines, ImageCache& cache, const QString& customFolder)
        : lines_(lines), cache_(cache), customFolder_(customFolder)
    { }

    static bool tooLarge(qint64 bytes) { return bytes / 1024 > MaxKilobytes; }

    // "添加": the entry name + "/" + shortcut (both trimmed) for the picture file.
    AddResult add(const QString& file, const QString& title, const QString& shortcut);
    // "批量添加": from the last file to the first, each entry named by its file's name;
    // files too large or unreadable are skipped. Returns how many were added.
    int addAll(const QStringList& files);
    // The custom entries, counted from 0.
    int customCount() const { return std::max(0, int(lines_.size()) - BaseCount); }
    QString custom(int index) const;
    // "修改": name and shortcut of a custom entry; false when there is no such entry.
    bool edit(int index, const QString& title, const QString& shortcut);
    // "删除": the entry goes, its picture file stays.
    bool remove(int index);

private:
    // The picture's name; copies it into the custom folder unless it is there or known.
    QString take(const QString& file);

    QStringList& lines_;
    ImageCache& cache_;
    QString customFolder_;
};

} // namespace telmir
