#pragma once
#include <QSortFilterProxyModel>

namespace telmir {

// What the contact tree shows of the contact list: with "仅显示在线好友" only present
// contacts (and waiting ones, whose message must be found); among the search results only
// the contacts of which a text holds the search key, letter case kept. The search results'
// caption counts what it shows.
class ContactFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ContactFilterModel(QObject* parent = nullptr);

    void setOnlyOnline(bool on);
    bool onlyOnline() const { return onlyOnline_; }
    void setSearchKey(const QString& key);
    const QString& searchKey() const { return searchKey_; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool matchesSearch(const QModelIndex& sourceIndex) const;
    bool isSearchGroup(const QModelIndex& sourceIndex) const;
    void searchResultsChanged(const QModelIndex& parent);

    bool onlyOnline_ = false;
    QString searchKey_;
};

} // namespace telmir
