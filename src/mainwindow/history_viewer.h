#pragma once
#include "core/history_pages.h"
#include "widgets/skinned_frame.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace telmir {

class CoreEngine;
class RichTextView;

// "聊天记录": the stored conversation with one contact, ten messages a page, with export to
// a text file and clearing. Created once and shown again; the page is read from the history
// on every paging action, so messages that arrived meanwhile show at the next one.
class HistoryViewer : public SkinnedFrame {
    Q_OBJECT
public:
    explicit HistoryViewer(CoreEngine& core, QWidget* parent = nullptr);

    // Rebuilds the contact tree and shows the window, no contact chosen.
    void showHistory();
    // Shows the contact's first page; nothing when the sign is not in the contact store.
    void showHistoryOf(const QString& sign);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // Asks for a file and exports; exportTo writes without asking. Nothing without a contact.
    void exportHistory();
    QString exportTo(const QString& file);
    // Asks, then deletes the contact's messages.
    void clearHistory();

    QString currentSign() const { return currentSign_; }
    const HistoryPage& page() const { return page_; }
    QString pageLabel() const;
    QStringList treeSigns() const; // the contacts in the tree, in tree order
    RichTextView* view() const { return view_; }

private:
    void fillTree();
    void showPage(qint64 firstShown);
    void contactClicked(QTreeWidgetItem* item);

    CoreEngine& core_;
    QString currentSign_;
    HistoryPage page_;
    QTreeWidget* tree_ = nullptr;
    RichTextView* view_ = nullptr;
    QPushButton* firstButton_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* lastButton_ = nullptr;
    QLabel* pageLabel_ = nullptr;
};

} // namespace telmir
