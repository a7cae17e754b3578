// The settings server's seed: a seed is taken whole or not at all. A refused seed (or a store
// that fails on it) leaves the store as it was; an accepted one gives the same store each time
// it is taken into a new one; taken a second time into the same store, a refusal again
// leaves the store as it was.

#include "FuzzTarget.h"
#include "Suited.h"
#include "suited/Seed.h"
#include "suited/Store.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

// Takes the seed into the store; false when it is refused, which must change nothing.
bool Take(suited::Store& store, const QByteArray& seed) {
    const QByteArray before = fuzz::StoreContent(store.Path());
    try {
        suited::ImportSeed(store, seed);
        return true;
    } catch (const suited::SeedError&) {
    } catch (const suited::StoreError&) {
    }
    fuzz::Check(fuzz::StoreContent(store.Path()) == before, "a refused seed changes nothing");
    return false;
}

std::unique_ptr<suited::Store> NewStore(const QString& path) {
    QFile::remove(path);
    return suited::Store::Create(path);
}

}  // namespace

ZRV_FUZZ_TARGET(SuitedSeed) {
    static const QTemporaryDir dir;
    const QByteArray seed(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto first = NewStore(dir.filePath(QStringLiteral("first.db")));
    if (!Take(*first, seed))
        return;
    const QByteArray taken = fuzz::StoreContent(first->Path());
    const auto second = NewStore(dir.filePath(QStringLiteral("second.db")));
    fuzz::Check(Take(*second, seed), "an accepted seed is accepted again");
    fuzz::Check(fuzz::StoreContent(second->Path()) == taken, "a seed gives the same store each time");
    Take(*first, seed);
}
