/*
 * Keeps the self-registering targets in one name-sorted list, and supplies their rule check and Qt
 * application.
 */
#include "FuzzTarget.h"

#include <QCoreApplication>

#include <algorithm>

namespace fuzz {

void Check(bool holds, const char* rule) {
    if (!holds)
        throw Finding(rule);
}

void NeedApplication() {
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

static std::vector<Registered>& List() {
    // Built on first use, so registrations from other files' static initialisers find it ready in
    // any order.
    static std::vector<Registered> list;
    return list;
}

const std::vector<Registered>& Targets() { return List(); }

bool Register(const char* name, Target run) {
    auto& list = List();
    list.push_back({name, run});
    std::sort(list.begin(), list.end(), [](const Registered& a, const Registered& b) { return a.name < b.name; });
    return true;
}

}  // namespace fuzz
