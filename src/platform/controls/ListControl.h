#pragma once
// The suite's list controls (drop lists, combo boxes, list boxes) as the list sort sees
// them: items numbered from 1 to ListCount, each with a text and perhaps a tag. The
// controls implement this; members may raise rt::RuntimeError like any control member.

#include <QString>
#include <QStringList>

namespace controls {

class ListControl {
public:
    virtual ~ListControl() = default;

    // The type name the control reports, as "ZRVDropList".
    virtual QString TypeName() const = 0;
    virtual int ListCount() const = 0;
    // The item texts in item order: element k holds item k + 1.
    virtual QStringList ListAsArray() const = 0;
    virtual bool ListItemHasTag(int item) const = 0;
    // The tag of an item, read as text.
    virtual QString ListItemTag(int item) const = 0;
    virtual void Clear() = 0;
    // Fills the list with these texts in order.
    virtual void LoadList(const QStringList& items) = 0;
    // Element k of both lists makes one item.
    virtual void LoadListAndTags(const QStringList& items, const QStringList& tags) = 0;

protected:
    ListControl() = default;
    ListControl(const ListControl&) = default;
    ListControl& operator=(const ListControl&) = default;
};

}  // namespace controls
