#pragma once
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace telmir {

// One picture the cache knows: its name ("{" + MD5 of the file + "}") and the file showing it.
struct ImageInfo {
    QString name;
    QString file;
    bool operator==(const ImageInfo&) const = default;
};

// The image cache: maps picture names (letter case ignored) to files on disk. Filled at
// start from the shipped images/ folder and the user's images folder, extended whenever a
// picture is sent, received, pasted or captured. Every operation is atomic.
class ImageCache {
public:
    static constexpr int NameLength = 34;

    std::optional<ImageInfo> findPicture(const QString& name) const;
    // The file of the picture when it is known and the file exists; empty otherwise.
    QString pictureFile(const QString& name) const;
    bool hasPicture(const QString& name) const;
    // The picture file for an avatar name, or the default avatar when it is empty or unknown.
    QString avatarFile(const QString& name) const;

    // Registers a file under the name made from its bytes and returns the name; empty when
    // the file does not exist or cannot be read. With copying, a file from outside the
    // user's images folder is copied there as <name>.<its extension> (once: a copy holding
    // the right bytes is reused) and the copy is registered.
    QString registerPicture(const QString& file, bool copyToImages);
    // Registers a file under a name of the caller's choice (cut to 34 characters).
    void registerAlias(const QString& name, const QString& file);

    // Registers every picture file (.jpg .jpeg .bmp .gif .png .ico) in images/ and its
    // sub-folders and in the user's images folder, then the special pictures by alias.
    void loadCache();
    void clearCache();
    int count() const;

    // Called, on the registering thread and without the cache's lock, whenever a name gets a
    // file it had not (a picture arrived, was pasted, sent or captured).
    void setPictureAdded(std::function<void(const QString& name)> added);

    static QString defaultAvatarFile();   // Skins/BlueSky/DefUser.jpg beside the executable
    static QString shippedImagesFolder(); // images/ beside the executable

private:
    void store(const QString& name, const QString& file);

    mutable std::mutex mutex_;
    std::function<void(const QString&)> pictureAdded_;
    QHash<QString, ImageInfo> entries_; // by lower-case name
};

} // namespace telmir
