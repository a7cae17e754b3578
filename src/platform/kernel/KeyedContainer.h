#pragma once
// A keyed container of collections: each name (compared exactly) holds one shared
// ZRVCollection, e.g. the master lists by list name.

#include "platform/kernel/ZRVCollection.h"

#include <QString>
#include <map>
#include <memory>

namespace kernel {

class KeyedContainer : public KernelObject {
public:
    bool Exists(const QString& name) const { return items_.count(name) != 0; }
    // The collection under `name`; nothing when the name is absent (or nothing was stored).
    std::shared_ptr<ZRVCollection> Value(const QString& name) const;
    // Stores under `name`, adding the name or replacing what it held.
    void Set(const QString& name, std::shared_ptr<ZRVCollection> collection);

private:
    std::map<QString, std::shared_ptr<ZRVCollection>> items_;
};

}  // namespace kernel
