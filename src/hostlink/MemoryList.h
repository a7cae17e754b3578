#pragma once
// A list of texts with tags, a current entry and per-entry selection, kept in memory: what
// the host link's replies do to the program's drop-lists and user lists, without a window.
// The windows' own list controls stand in for it once they exist (HostLinkPorts.h).

#include "hostlink/HostLinkPorts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace hostlink {

class MemoryList : public ListPort {
public:
    // `sorted`: entries are kept in text order as they are added (case ignored, as a sorted
    // list box orders them); otherwise in the order added.
    explicit MemoryList(QString typeName = QStringLiteral("ZRVDropList"), bool sorted = false);

    QString TypeName() const override { return typeName_; }
    int ListCount() const override { return int(items_.size()); }
    QStringList ListAsArray() const override;
    bool ListItemHasTag(int item) const override;
    QString ListItemTag(int item) const override;
    void Clear() override;
    void LoadList(const QStringList& items) override;
    void LoadListAndTags(const QStringList& items, const QStringList& tags) override;

    // Entries are numbered from 1. Out-of-range numbers raise run-time error 381.
    int AddItem(const QString& text) override;
    QString List(int item) const override;
    void SetListItemTag(int item, const QString& tag) override;
    // The first entry whose text equals `text` exactly; -1 when there is none.
    int Find(const QString& text) const override;

    // The current entry, -1 for none. Setting it to an entry runs the item-selected handler
    // at once (UserGenerated false), as the suite's drop-list raises its event.
    int ListIndex() const override { return index_; }
    void SetListIndex(int item) override;
    std::function<void(int ItemIndex, bool UserGenerated)> ItemSelected;

    // Multi-select lists: whether an entry is selected (checked).
    bool Selected(int item) const override;
    void SetSelected(int item, bool selected) override;

private:
    struct Item {
        QString text;
        QString tag;
        bool hasTag = false;
        bool selected = false;
    };
    void Check(int item) const;

    QString typeName_;
    bool sorted_;
    std::vector<Item> items_;
    int index_ = -1;
};

}  // namespace hostlink
