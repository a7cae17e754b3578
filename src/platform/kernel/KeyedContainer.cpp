/*
 * Looks names up without inserting them and shares ownership of what it stores, so a replaced
 * collection lives on while another holder keeps it.
 */
#include "platform/kernel/KeyedContainer.h"

namespace kernel {

std::shared_ptr<ZRVCollection> KeyedContainer::Value(const QString& name) const
{
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

void KeyedContainer::Set(const QString& name, std::shared_ptr<ZRVCollection> collection)
{
    items_[name] = std::move(collection);
}

}  // namespace kernel
