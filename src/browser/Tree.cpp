#include "browser/Tree.h"

#include "browser/BrowserState.h"
#include "browser/ListUpkeep.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostText.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/socket/SocketMgr.h"
#include "util/Status.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QStringView>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>
#include <Qt>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace browser {

namespace {

const QString kModule = QStringLiteral("modMain");

constexpr int kNodeType = QTreeWidgetItem::UserType + 31;

// Record fields the tree reads (offsets from 0).
constexpr qsizetype kUserAt = 6, kUserWidth = 8;
constexpr qsizetype kJobAt = 38, kJobWidth = 6;
constexpr qsizetype kProgramAt = 44, kProgramWidth = 6;
constexpr qsizetype kProgramTitleAt = 50, kProgramTitleWidth = 50;
constexpr qsizetype kReportTitleAt = 100, kReportTitleWidth = 30;
constexpr qsizetype kDateAt = 144, kDateWidth = 8;

class TreeNode : public QTreeWidgetItem {
public:
    TreeNode(QString key, QString tag, bool sorted, const QIcon& icon)
        : QTreeWidgetItem(kNodeType), key_(std::move(key)), tag_(std::move(tag)), sorted_(sorted), icon_(icon)
    {
    }
    // A node deleted while in the tree leaves it first: the tree hears of it while the node
    // is still whole (the base class would tell it only after our members are gone).
    ~TreeNode() override
    {
        if (QTreeWidgetItem* up = parent())
            up->removeChild(this);
        else if (QTreeWidget* tree = treeWidget())
            tree->takeTopLevelItem(tree->indexOfTopLevelItem(this));
    }
    // The picture the node was made with answers until another is set: held here rather
    // than set, since setting it cost every node of a build an allocation.
    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::DecorationRole && !icon_.isNull()) {
            QVariant set = QTreeWidgetItem::data(column, role);
            return set.isValid() ? set : QVariant(icon_);
        }
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override
    {
        if (column == 0 && role == Qt::DecorationRole)
            icon_ = QIcon();
        QTreeWidgetItem::setData(column, role, value);
    }

    QString key_;
    QString tag_;
    bool sorted_;
    size_t slot_ = 0;

private:
    QIcon icon_;
};

TreeNode* AsNode(QTreeWidgetItem* item) { return item && item->type() == kNodeType ? static_cast<TreeNode*>(item) : nullptr; }
const TreeNode* AsNode(const QTreeWidgetItem* item)
{
    return item && item->type() == kNodeType ? static_cast<const TreeNode*>(item) : nullptr;
}

QByteArrayView FieldOf(const hostlink::typPrintFileEntry& record, qsizetype at, qsizetype width)
{
    return QByteArrayView(record.Bytes()).sliced(at, width);
}

QString Text(QByteArrayView bytes) { return rt::FromCp1252(bytes); }

// A quick hash of the bytes, eight at a time, started from the table's seed.
size_t QuickHash(const void* data, size_t size, size_t seed)
{
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = uint64_t(seed) ^ (uint64_t(size) * 0x9E3779B97F4A7C15ull);
    uint64_t word = 0;
    for (; size >= 8; size -= 8, p += 8) {
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    word = 0;
    std::memcpy(&word, p, size);
    h ^= word;
    // Every input bit reaches the low bits, which pick the bucket.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return size_t(h ^ (h >> 33));
}

// The job value of a full six-character field, which always has six characters (five
// characters spell at most 99999), made in place.
void JobValueInto(QByteArrayView jobField, std::array<char, 6>& out)
{
    out[0] = jobField.isEmpty() ? ' ' : jobField[0];
    qint64 number = jobField.size() > 1 ? hostlink::NumericValue(jobField.sliced(1)) : 0;
    for (int k = 5; k >= 1; --k) {
        out[size_t(k)] = char('0' + number % 10);
        number /= 10;
    }
}

// The distinct values of one field over a build, numbered in the order first offered.
// The bytes are copied into one buffer and the table keeps half of each hash beside the
// number, so a probe seldom reads the bytes and never a record.
class ValueIds {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    uint32_t Id(QByteArrayView value)
    {
        if ((Count() + 1) * 2 > slots_.size())
            Grow();
        const uint32_t tag = Tag(value);
        const size_t mask = slots_.size() - 1;
        for (size_t i = tag & mask;; i = (i + 1) & mask) {
            const uint64_t slot = slots_[i];
            if (slot == 0) {
                const uint32_t id = Count();
                bytes_.append(value.data(), value.size());
                starts_.push_back(size_t(bytes_.size()));
                slots_[i] = (uint64_t(tag) << 32) | (uint64_t(id) + 1);
                return id;
            }
            if (uint32_t(slot >> 32) == tag) {
                const uint32_t id = uint32_t(slot) - 1;
                if (Value(id) == value)
                    return id;
            }
        }
    }
    QByteArrayView Value(uint32_t id) const
    {
        return QByteArrayView(bytes_.constData() + starts_[id], qsizetype(starts_[id + 1] - starts_[id]));
    }
    uint32_t Count() const { return uint32_t(starts_.size() - 1); }

private:
    static uint32_t Tag(QByteArrayView value) { return uint32_t(QuickHash(value.data(), size_t(value.size()), 0) >> 32); }
    void Grow()
    {
        std::vector<uint64_t> old(std::max<size_t>(64, slots_.size() * 2), 0);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const uint64_t slot : old) {
            if (slot == 0)
                continue;
            size_t i = uint32_t(slot >> 32) & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    // High half: the hash's high half, whose low bits pick the slot; low half: number + 1.
    std::vector<uint64_t> slots_;
    QByteArray bytes_;
    std::vector<size_t> starts_{0};
};

std::function<QByteArray()>& TreeHostKindSource()
{
    static std::function<QByteArray()> source;
    return source;
}

// The host kind as the socket component names it; none without a link.
QByteArray HostKind()
{
    if (const auto& source = TreeHostKindSource())
        return source();
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    return link ? link->SocketMgr().Server_Type() : QByteArray();
}

// The fields a branch groups its records by.
enum Field : size_t { kDate, kProgram, kProgramTitle, kReportTitle, kJob, kFields };

// One field's values over the build: the text of each and, for the groups shown sorted,
// its place in text order.
struct FieldValues {
    ValueIds ids;
    std::vector<QString> texts;
    std::vector<uint32_t> ranks;   // by value
    std::vector<uint32_t> byRank;  // the value at each place
    // The last user that took each value (its number + 1), to keep a user's values distinct.
    std::vector<uint32_t> takenBy;

    void MakeTexts()
    {
        const uint32_t count = ids.Count();
        texts.reserve(count);
        for (uint32_t id = 0; id < count; ++id)
            texts.push_back(Text(ids.Value(id)));
        takenBy.assign(count, 0);
    }
    void Rank()
    {
        // Distinct bytes make distinct texts (the code page maps every byte to its own
        // character), so the order is total. QString's order is StrComp's binary order.
        byRank.resize(texts.size());
        for (uint32_t id = 0; id < byRank.size(); ++id)
            byRank[id] = id;
        std::sort(byRank.begin(), byRank.end(), [this](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
        ranks.resize(byRank.size());
        for (uint32_t place = 0; place < byRank.size(); ++place)
            ranks[byRank[place]] = place;
    }
    // The values in text order.
    void Sort(std::vector<uint32_t>& values) const
    {
        for (uint32_t& v : values)
            v = ranks[v];
        std::sort(values.begin(), values.end());
        for (uint32_t& v : values)
            v = byRank[v];
    }
};

// One record as the tree reads it: the numbers of its values (kNone for a missing report
// title) and where it is in the list.
struct RecordValues {
    std::array<uint32_t, kFields> ids;
    uint32_t record;
};

struct UserRecords {
    QByteArrayView user;  // trailing blanks removed
    bool built = false;   // whether the user's node exists already
    std::vector<RecordValues> records;
};

// What one user's branch shows, gathered from its records before any node is made: the
// numbers of its values per field, in the order they first occur.
struct BranchValues {
    const UserRecords* of = nullptr;
    QString user;
    std::array<std::vector<uint32_t>, kFields> values;
    // On the Linux-hosted host: the record that first gives each job value, whose field
    // the job's node shows.
    std::vector<uint32_t> jobRecords;
    bool nebu = false;
    // The missing titles share one node: an empty value no real title can have.
    bool missing = false;

    // The nodes the branch will have: the user, All Files, five groups and their values.
    qsizetype Nodes() const
    {
        qsizetype n = 7 + (missing ? 1 : 0);
        for (const auto& v : values)
            n += qsizetype(v.size());
        return n;
    }
};

// Every record of a user without a node yet, numbered by value; one pass over the list.
// The users come in the order they first occur.
std::vector<UserRecords> ReadRecords(const PrintFileTree& tree, const std::vector<hostlink::typPrintFileEntry>& files,
                                     std::array<FieldValues, kFields>& fields)
{
    std::vector<UserRecords> users;
    ValueIds userIds;
    for (size_t i = 1; i < files.size(); ++i) {
        const hostlink::typPrintFileEntry& r = files[i];
        const QByteArrayView user = RightTrimmed(FieldOf(r, kUserAt, kUserWidth));
        const uint32_t u = userIds.Id(user);
        if (u == users.size()) {
            users.push_back({user, tree.NodeExists(Text(user)), {}});
        }
        UserRecords& of = users[u];
        if (of.built)
            continue;
        RecordValues& v = of.records.emplace_back();
        v.record = uint32_t(i);
        v.ids[kDate] = fields[kDate].ids.Id(FieldOf(r, kDateAt, kDateWidth));
        v.ids[kProgram] = fields[kProgram].ids.Id(Trimmed(FieldOf(r, kProgramAt, kProgramWidth)));
        v.ids[kProgramTitle] = fields[kProgramTitle].ids.Id(Trimmed(FieldOf(r, kProgramTitleAt, kProgramTitleWidth)));
        const QByteArrayView title = FieldOf(r, kReportTitleAt, kReportTitleWidth);
        v.ids[kReportTitle] = IsMissingTitle(title) ? ValueIds::kNone : fields[kReportTitle].ids.Id(Trimmed(title));
        std::array<char, 6> job;
        JobValueInto(FieldOf(r, kJobAt, kJobWidth), job);
        v.ids[kJob] = fields[kJob].ids.Id(QByteArrayView(job.data(), qsizetype(job.size())));
    }
    return users;
}

// The distinct values of one user, in the order they first occur.
void Collect(const UserRecords& of, uint32_t userNumber, bool nebu, std::array<FieldValues, kFields>& fields,
             BranchValues& v)
{
    v.of = &of;
    v.user = Text(of.user);
    v.nebu = nebu;
    const uint32_t mark = userNumber + 1;
    for (const RecordValues& r : of.records) {
        for (size_t f = 0; f < kFields; ++f) {
            const uint32_t id = r.ids[f];
            if (id == ValueIds::kNone) {
                v.missing = true;
                continue;
            }
            uint32_t& taken = fields[f].takenBy[id];
            if (taken == mark)
                continue;
            taken = mark;
            v.values[f].push_back(id);
            if (f == kJob && nebu)
                v.jobRecords.push_back(r.record);
        }
    }
}

// The value nodes of a group in the order given; `texts` gives the text of each value when
// it differs from the value.
void AddValues(PrintFileTree& tree, QTreeWidgetItem* group, const QString& user, const char* valueCode,
               const FieldValues& field, const std::vector<uint32_t>& values, const std::vector<QString>* texts)
{
    std::vector<QString> keys;
    keys.reserve(values.size());
    for (const uint32_t id : values)
        keys.push_back(NodeKey(user, valueCode, field.texts[id]));
    // The index slots of a build are far apart in memory: each is asked for a few nodes ahead.
    constexpr size_t kAhead = 8;
    for (size_t k = 0; k < std::min(kAhead, keys.size()); ++k)
        tree.PrefetchKey(keys[k]);
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k + kAhead < keys.size())
            tree.PrefetchKey(keys[k + kAhead]);
        rt::Quietly([&] { tree.AddNodeInOrder(group, keys[k], texts ? (*texts)[k] : field.texts[values[k]], user); });
    }
}

// One group node and its values under the branch.
void AddGroup(PrintFileTree& tree, QTreeWidgetItem* branch, const QString& user, const char* groupCode,
              const char* groupText, bool sorted, const char* valueCode, const FieldValues& field,
              const std::vector<uint32_t>& values, const std::vector<QString>* texts = nullptr)
{
    QTreeWidgetItem* group = nullptr;
    rt::Quietly([&] { group = tree.AddNode(branch, NodeKey(user, groupCode), QString::fromLatin1(groupText), user, sorted); });
    if (group)
        AddValues(tree, group, user, valueCode, field, values, texts);
}

// Makes the branch of one user and adds it to the tree; answers its All Files node.
QTreeWidgetItem* BuildBranch(PrintFileTree& tree, BranchValues& v, const std::array<FieldValues, kFields>& fields,
                             const std::vector<hostlink::typPrintFileEntry>& files)
{
    const QString& user = v.user;
    QTreeWidgetItem* branch = tree.NewBranch(user, user, user, true);
    if (!branch)
        return nullptr;
    QTreeWidgetItem* allFiles = nullptr;
    rt::Quietly([&] {
        allFiles = tree.AddNode(branch, NodeKey(user, kCodeAllFiles), QStringLiteral("All Files"), user, false);
    });
    AddGroup(tree, branch, user, kCodeDates, "Dates", false, kCodeDate, fields[kDate], v.values[kDate]);
    fields[kProgram].Sort(v.values[kProgram]);
    AddGroup(tree, branch, user, kCodePrograms, "Program Name", true, kCodeProgram, fields[kProgram], v.values[kProgram]);
    fields[kProgramTitle].Sort(v.values[kProgramTitle]);
    AddGroup(tree, branch, user, kCodeProgramTitles, "Program Title", true, kCodeProgramTitle, fields[kProgramTitle],
             v.values[kProgramTitle]);
    QTreeWidgetItem* titles = nullptr;
    rt::Quietly([&] {
        titles = tree.AddNode(branch, NodeKey(user, kCodeReportTitles), QStringLiteral("Report Title"), user, true);
    });
    if (titles) {
        const FieldValues& field = fields[kReportTitle];
        std::vector<uint32_t>& values = v.values[kReportTitle];
        field.Sort(values);
        AddValues(tree, titles, user, kCodeReportTitle, field, values, nullptr);
        // Among the titles at its sorted place.
        if (v.missing)
            rt::Quietly([&] {
                tree.AddNode(titles, NodeKey(user, kCodeMissingTitle), QString::fromLatin1(kMissingTitleText), user, false);
            });
    }
    std::vector<uint32_t>& jobs = v.values[kJob];
    if (!v.nebu) {
        fields[kJob].Sort(jobs);
        AddGroup(tree, branch, user, kCodeJobs, "Job#", true, kCodeJob, fields[kJob], jobs);
    } else {
        // On the Linux-hosted host the node shows the field as the first record stores it,
        // and the nodes go in the order of those texts; equal texts keep their order.
        std::vector<std::pair<QString, uint32_t>> shown;
        shown.reserve(jobs.size());
        for (size_t k = 0; k < jobs.size(); ++k)
            shown.emplace_back(Text(FieldOf(files[v.jobRecords[k]], kJobAt, kJobWidth)), jobs[k]);
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<QString> texts;
        texts.reserve(shown.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            jobs[k] = shown[k].second;
            texts.push_back(std::move(shown[k].first));
        }
        AddGroup(tree, branch, user, kCodeJobs, "Job#", true, kCodeJob, fields[kJob], jobs, &texts);
    }

    tree.AddBranch(branch);
    return allFiles;
}

}  // namespace

void SetTreeHostKindSourceForTesting(std::function<QByteArray()> source) { TreeHostKindSource() = std::move(source); }

QString NodeKey(const QString& user, const char* code, const QString& value)
{
    const qsizetype codeSize = qsizetype(std::strlen(code));
    QString key(user.size() + 1 + codeSize + value.size(), Qt::Uninitialized);
    QChar* out = std::copy_n(user.constData(), user.size(), key.data());
    *out++ = kKeySeparator;
    for (qsizetype i = 0; i < codeSize; ++i)
        *out++ = QLatin1Char(code[i]);
    std::copy_n(value.constData(), value.size(), out);
    return key;
}

std::optional<NodeKeyParts> SplitNodeKey(const QString& key, const QString& user)
{
    if (key.size() < user.size() + 5 || !key.startsWith(user) || key.at(user.size()) != kKeySeparator)
        return std::nullopt;
    return NodeKeyParts{key.mid(user.size() + 1, 4), key.mid(user.size() + 5)};
}

QByteArrayView RightTrimmed(QByteArrayView field)
{
    qsizetype end = field.size();
    while (end > 0 && field[end - 1] == ' ')
        --end;
    return field.first(end);
}

QByteArrayView Trimmed(QByteArrayView field)
{
    const QByteArrayView right = RightTrimmed(field);
    qsizetype start = 0;
    while (start < right.size() && right[start] == ' ')
        ++start;
    return right.sliced(start);
}

bool IsMissingTitle(QByteArrayView reportTitle)
{
    const QByteArrayView t = Trimmed(reportTitle);
    return t.isEmpty() || t[0] == '\0';
}

// ---- PrintFileTree ----------------------------------------------------------------------------

PrintFileTree::PrintFileTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QAbstractItemModel* m = model();
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, &PrintFileTree::RowsLeaving);
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { RowsLeft(); });
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { Cleared(); });
}

PrintFileTree::~PrintFileTree()
{
    // The items go with the base class; nothing of ours may answer for them meanwhile.
    model()->disconnect(this);
}

void PrintFileTree::SetNodePictures(const QPixmap& normal, const QPixmap& selected)
{
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(selected, QIcon::Selected);
    icon_ = icon;
}

QTreeWidgetItem* PrintFileTree::MakeNode(const QString& key, const QString& text, const QString& tag, bool sortedChildren)
{
    auto* node = new TreeNode(key, tag, sortedChildren, icon_);
    node->setText(0, text);
    return node;
}

namespace {

size_t KeyHash(QStringView key) { return QuickHash(key.data(), size_t(key.size()) * sizeof(QChar), 0); }

}  // namespace

size_t PrintFileTree::FindSlot(QStringView key, size_t hash) const
{
    const size_t mask = index_.size() - 1;
    size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
        const IndexSlot& slot = index_[i];
        if (!slot.node || (slot.hash == hash && static_cast<const TreeNode*>(slot.node)->key_ == key))
            return i;
    }
}

void PrintFileTree::IndexRoom(size_t nodes)
{
    if (nodes * 3 <= index_.size() * 2)
        return;
    size_t size = 64;
    while (size * 2 < nodes * 3)
        size *= 2;
    if (size <= index_.size())
        return;
    std::vector<IndexSlot> old(size);
    old.swap(index_);
    const size_t mask = size - 1;
    for (const IndexSlot& slot : old) {
        if (!slot.node)
            continue;
        size_t i = slot.hash & mask;
        while (index_[i].node)
            i = (i + 1) & mask;
        index_[i] = slot;
    }
}

void PrintFileTree::Unindex(QTreeWidgetItem* node)
{
    if (index_.empty())
        return;
    const size_t mask = index_.size() - 1;
    size_t i = KeyHash(static_cast<const TreeNode*>(node)->key_) & mask;
    while (index_[i].node && index_[i].node != node)
        i = (i + 1) & mask;
    if (!index_[i].node)
        return;
    // The slots after it that would no longer be found move up into the gap.
    for (size_t j = (i + 1) & mask; index_[j].node; j = (j + 1) & mask) {
        const size_t home = index_[j].hash & mask;
        if (((j - home) & mask) >= ((j - i) & mask)) {
            index_[i] = index_[j];
            i = j;
        }
    }
    index_[i] = IndexSlot{};
    --indexed_;
}

void PrintFileTree::Register(QTreeWidgetItem* item)
{
    TreeNode* node = AsNode(item);
    node->slot_ = order_.size();
    order_.push_back(node);
    IndexRoom(indexed_ + 1);
    const size_t hash = KeyHash(node->key_);
    index_[FindSlot(node->key_, hash)] = IndexSlot{hash, node};
    ++indexed_;
}

QTreeWidgetItem* PrintFileTree::IndexNewNode(const QString& key, const QString& text, const QString& tag,
                                             bool sortedChildren)
{
    // One probe of the index: a taken key adds nothing.
    IndexRoom(indexed_ + 1);
    const size_t hash = KeyHash(key);
    IndexSlot& slot = index_[FindSlot(key, hash)];
    if (slot.node)
        return nullptr;
    TreeNode* node = AsNode(MakeNode(key, text, tag, sortedChildren));
    slot = IndexSlot{hash, node};
    ++indexed_;
    node->slot_ = order_.size();
    order_.push_back(node);
    return node;
}

QTreeWidgetItem* PrintFileTree::AddNodeInOrder(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                               const QString& tag)
{
    QTreeWidgetItem* node = IndexNewNode(key, text, tag, false);
    if (node)
        parent->addChild(node);
    return node;
}

QTreeWidgetItem* PrintFileTree::AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                        const QString& tag, bool sortedChildren)
{
    QTreeWidgetItem* node = IndexNewNode(key, text, tag, sortedChildren);
    if (!node)
        return nullptr;
    if (!parent) {
        addTopLevelItem(node);
    } else if (SortsChildren(parent)) {
        // After the last child whose text does not sort after the new one; values that come
        // in order (a build adds them sorted) go last at the cost of one compare.
        const int count = parent->childCount();
        if (count == 0 || rt::StrComp(parent->child(count - 1)->text(0), text) <= 0) {
            parent->addChild(node);
            return node;
        }
        int low = 0;
        int high = parent->childCount();
        while (low < high) {
            const int mid = (low + high) / 2;
            if (rt::StrComp(parent->child(mid)->text(0), text) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        parent->insertChild(low, node);
    } else {
        parent->addChild(node);
    }
    return node;
}

QTreeWidgetItem* PrintFileTree::NewBranch(const QString& key, const QString& text, const QString& tag, bool sortedChildren)
{
    if (NodeExists(key))
        return nullptr;
    QTreeWidgetItem* node = MakeNode(key, text, tag, sortedChildren);
    Register(node);
    return node;
}

void PrintFileTree::AddBranch(QTreeWidgetItem* branch) { addTopLevelItem(branch); }

void PrintFileTree::DropBranch(QTreeWidgetItem* branch)
{
    if (!branch || branch->treeWidget())
        return;
    Forget(branch);
    delete branch;
}

void PrintFileTree::ReserveNodes(qsizetype more)
{
    IndexRoom(indexed_ + size_t(std::max<qsizetype>(more, 0)));
    order_.reserve(order_.size() + size_t(more));
}

void PrintFileTree::PrefetchKey(QStringView key) const
{
    if (!index_.empty())
        __builtin_prefetch(&index_[KeyHash(key) & (index_.size() - 1)]);
}

QTreeWidgetItem* PrintFileTree::Node(const QString& key) const
{
    return index_.empty() ? nullptr : index_[FindSlot(key, KeyHash(key))].node;
}

QString PrintFileTree::KeyOf(const QTreeWidgetItem* node)
{
    const TreeNode* n = AsNode(node);
    return n ? n->key_ : QString();
}

QString PrintFileTree::TagOf(const QTreeWidgetItem* node)
{
    const TreeNode* n = AsNode(node);
    return n ? n->tag_ : QString();
}

bool PrintFileTree::SortsChildren(const QTreeWidgetItem* node)
{
    const TreeNode* n = AsNode(node);
    return n && n->sorted_;
}

std::vector<QTreeWidgetItem*> PrintFileTree::Nodes() const
{
    std::vector<QTreeWidgetItem*> nodes;
    nodes.reserve(order_.size() - holes_);
    for (QTreeWidgetItem* node : order_)
        if (node)
            nodes.push_back(node);
    return nodes;
}

void PrintFileTree::Forget(QTreeWidgetItem* item)
{
    std::vector<QTreeWidgetItem*> stack{item};
    while (!stack.empty()) {
        QTreeWidgetItem* top = stack.back();
        stack.pop_back();
        for (int i = 0; i < top->childCount(); ++i)
            stack.push_back(top->child(i));
        TreeNode* node = AsNode(top);
        if (!node || node->slot_ >= order_.size() || order_[node->slot_] != node)
            continue;
        order_[node->slot_] = nullptr;
        ++holes_;
        Unindex(node);
    }
    // Holes are closed once they are most of the list.
    if (holes_ > 64 && holes_ * 2 > order_.size()) {
        size_t kept = 0;
        for (QTreeWidgetItem* n : order_) {
            if (!n)
                continue;
            AsNode(n)->slot_ = kept;
            order_[kept++] = n;
        }
        order_.resize(kept);
        holes_ = 0;
    }
}

bool PrintFileTree::RemoveNode(const QString& key)
{
    QTreeWidgetItem* node = Node(key);
    if (!node)
        return false;
    if (!node->treeWidget())
        Forget(node);  // a branch not yet added tells no model
    delete node;
    return true;
}

void PrintFileTree::RemoveAllNodes() { clear(); }

QTreeWidgetItem* PrintFileTree::SelectedNode() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void PrintFileTree::SelectNode(QTreeWidgetItem* node)
{
    if (node && node->treeWidget() == this)
        setCurrentItem(node);
}

QTreeWidgetItem* PrintFileTree::HitTest(float x, float y) const
{
    return itemAt(QPoint(controls::TwipsToPixels(static_cast<int>(x)), controls::TwipsToPixels(static_cast<int>(y))));
}

void PrintFileTree::RowsLeaving(const QModelIndex& parent, int first, int last)
{
    // The selection model has already let go of the rows that leave (and of what lies
    // under them); the current node still tells which one was chosen.
    QTreeWidgetItem* selected = SelectedNode();
    if (!selected)
        selected = currentItem();
    QTreeWidgetItem* parentItem = parent.isValid() ? itemFromIndex(parent) : nullptr;
    for (int row = first; row <= last; ++row) {
        QTreeWidgetItem* item = itemFromIndex(model()->index(row, 0, parent));
        if (!item)
            continue;
        for (QTreeWidgetItem* up = selected; up && !heir_; up = up->parent()) {
            if (up != item)
                continue;
            // As the tree control always did: the next sibling, the previous, the parent.
            const int count = parentItem ? parentItem->childCount() : topLevelItemCount();
            auto at = [&](int r) { return parentItem ? parentItem->child(r) : topLevelItem(r); };
            if (last + 1 < count)
                heir_ = at(last + 1);
            else if (first > 0)
                heir_ = at(first - 1);
            else
                heir_ = parentItem;
        }
        Forget(item);
    }
}

void PrintFileTree::RowsLeft()
{
    QTreeWidgetItem* heir = std::exchange(heir_, nullptr);
    if (heir)
        SelectNode(heir);
}

void PrintFileTree::Cleared()
{
    // The index keeps its room: a cleared tree is soon filled again.
    std::fill(index_.begin(), index_.end(), IndexSlot{});
    indexed_ = 0;
    order_.clear();
    holes_ = 0;
    heir_ = nullptr;
}

void PrintFileTree::mousePressEvent(QMouseEvent* event)
{
    // A right press leaves the selection as it is; only its release is handled.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void PrintFileTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton: button = 1; break;
    case Qt::RightButton: button = 2; break;
    case Qt::MiddleButton: button = 4; break;
    default: return;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
    const QPoint at = event->position().toPoint();
    emit MouseUp(button, shift, static_cast<float>(controls::PixelsToTwips(at.x())),
                 static_cast<float>(controls::PixelsToTwips(at.y())));
}

// ---- The tree's procedures --------------------------------------------------------------------

bool NodeExists(const PrintFileTree& tree, const QString& key) { return tree.NodeExists(key); }

void ClearTree(PrintFileTree& tree)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub ClearTree"),
                                [] { return errortrap::TraceArgs().Typed("trvClear", "TreeView").Text(); });
    frame.Do(1, [&] { tree.RemoveAllNodes(); });
}

void PreserveTreeNodes(PrintFileTree& tree, bool booSave, const NodeClick& click)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub PreserveTreeNodes"),
                                [&] { return errortrap::TraceArgs().Value("booSave", booSave).Text(); });
    BrowserState& b = Browser();
    if (booSave) {
        frame.Do(1, [&] {
            b.gstrSelectedNodeKey.clear();
            b.gExpandedNodeKeys.assign(1, QString());
            QTreeWidgetItem* selected = tree.SelectedNode();
            for (QTreeWidgetItem* node : tree.Nodes()) {
                if (node->childCount() > 0 && node->isExpanded())
                    b.gExpandedNodeKeys.push_back(PrintFileTree::KeyOf(node));
                if (node == selected)
                    b.gstrSelectedNodeKey = PrintFileTree::KeyOf(node);
            }
        });
        return;
    }
    if (!frame.Do(2, [&] {
            for (size_t k = 1; k < b.gExpandedNodeKeys.size(); ++k) {
                QTreeWidgetItem* node = tree.Node(b.gExpandedNodeKeys[k]);
                if (node && node->childCount() > 0)
                    node->setExpanded(true);
            }
        }))
        return;
    frame.Do(3, [&] {
        QTreeWidgetItem* node = b.gstrSelectedNodeKey.isEmpty() ? nullptr : tree.Node(b.gstrSelectedNodeKey);
        if (!node)
            return;
        tree.SelectNode(node);
        if (click)
            click(node);
    });
}

void SetupTree(PrintFileTree& tree, const NodeClick& click)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub SetupTree"), QStringLiteral("()"));
    hostlink::HostLinkState& h = hostlink::HostLink();
    rt::Quietly([] { CompactRemovedFiles(); });

    // Hidden and not painted while it fills; painted again on every road out.
    const bool painted = tree.updatesEnabled();
    struct Paint {
        PrintFileTree& tree;
        bool painted;
        ~Paint() { tree.setUpdatesEnabled(painted); }
    } paint{tree, painted};
    rt::Quietly([&] {
        tree.setVisible(false);
        tree.setUpdatesEnabled(false);
    });
    rt::Quietly([] { util::Add_status(1, QStringLiteral("SetupTree 1")); });

    QTreeWidgetItem* firstNode = nullptr;
    rt::Quietly([&] {
        const bool nebu = HostKind() == "NEBU";
        const std::vector<hostlink::typPrintFileEntry>& files = h.gPrintFiles;
        // The values of every user without a node first, so that the index takes all the
        // nodes at once.
        std::array<FieldValues, kFields> fields;
        const std::vector<UserRecords> users = ReadRecords(tree, files, fields);
        for (FieldValues& field : fields)
            field.MakeTexts();
        for (Field f : {kProgram, kProgramTitle, kReportTitle})
            fields[f].Rank();
        if (!nebu)
            fields[kJob].Rank();
        std::vector<BranchValues> branches;
        branches.reserve(users.size());
        qsizetype nodes = 0;
        for (size_t u = 0; u < users.size(); ++u) {
            if (users[u].built)
                continue;
            branches.emplace_back();
            rt::Quietly([&] { Collect(users[u], uint32_t(u), nebu, fields, branches.back()); });
            nodes += branches.back().Nodes();
        }
        tree.ReserveNodes(nodes);
        bool first = true;
        for (BranchValues& branch : branches) {
            QTreeWidgetItem* allFiles = nullptr;
            rt::Quietly([&] { allFiles = BuildBranch(tree, branch, fields, files); });
            if (!first)
                continue;
            first = false;
            firstNode = allFiles;
            rt::Quietly([&] {
                if (QTreeWidgetItem* userNode = tree.Node(branch.user)) {
                    userNode->setExpanded(true);
                    tree.SelectNode(userNode);
                }
            });
        }
    });

    rt::Quietly([] { util::Add_status(1, QStringLiteral("SetupTree 2")); });
    rt::Quietly([&] {
        tree.setUpdatesEnabled(painted);
        tree.setVisible(true);
    });
    rt::Quietly([&] {
        if (firstNode && Browser().gstrSelectedNodeKey.isEmpty() && click)
            click(firstNode);
    });
    rt::Quietly([] { util::Add_status(1, QStringLiteral("SetupTree 3")); });
    rt::Quietly([&] { PreserveTreeNodes(tree, false, click); });
    rt::Quietly([] { util::Add_status(1, QStringLiteral("SetupTree done")); });
}

}  // namespace browser
