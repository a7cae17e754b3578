#pragma once
// Control arrays: members are named "name(index)" and their events carry the index.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace controls {

// "sbrMain", 1 -> "sbrMain(1)"
QString ControlArrayName(const QString& name, int index);

// "sbrMain(1)" -> {"sbrMain", 1}; nothing for a name that is not an array member.
struct ArrayMemberName {
    QString name;
    int index = 0;
};
std::optional<ArrayMemberName> ParseControlArrayName(const QString& objectName);

// The members of one control array by index, in index order.
template <class T>
class ControlArray {
public:
    explicit ControlArray(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }

    // Adds a member under its index and names it accordingly.
    T* Add(int index, T* control)
    {
        control->setObjectName(ControlArrayName(name_, index));
        members_[index] = control;
        return control;
    }

    T* operator()(int index) const
    {
        auto it = members_.find(index);
        return it == members_.end() ? nullptr : it->second;
    }

    bool Contains(int index) const { return members_.count(index) != 0; }
    int Count() const { return static_cast<int>(members_.size()); }
    const std::map<int, T*>& Members() const { return members_; }

    // Connects a signal of every member to a handler that receives the member's index first.
    template <class Signal, class Handler>
    void ConnectIndexed(Signal signal, QObject* context, Handler handler)
    {
        for (auto& [index, control] : members_) {
            const int i = index;
            QObject::connect(control, signal, context, [handler, i](auto&&... args) {
                handler(i, std::forward<decltype(args)>(args)...);
            });
        }
    }

private:
    QString name_;
    std::map<int, T*> members_;
};

}  // namespace controls
