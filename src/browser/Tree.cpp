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
#include <QHash>
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QMouseEvent>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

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
    TreeNode(QString key, QString tag, bool sorted)
        : QTreeWidgetItem(kNodeType), key_(std::move(key)), tag_(std::move(tag)), sorted_(sorted)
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
    QString key_;
    QString tag_;
    bool sorted_;
    size_t slot_ = 0;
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

// A failing step of the build is passed over; the next one runs.
template <class Step>
void Quietly(Step&& step)
{
    try {
        step();
    } catch (const rt::RuntimeError&) {
    }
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

// A record value in a set of the values seen, hashed quickly and once; the hashes are
// compared first, so that a probe seldom reads another record.
struct ValueKey {
    explicit ValueKey(QByteArrayView v) : value(v), hash(QuickHash(v.data(), size_t(v.size()), 0)) {}
    QByteArrayView value;
    size_t hash;
    bool operator==(const ValueKey& other) const { return hash == other.hash && value == other.value; }
};
size_t qHash(const ValueKey& key, size_t seed = 0) noexcept { return key.hash ^ seed; }

std::function<QByteArray()>& HostKindSource()
{
    static std::function<QByteArray()> source;
    return source;
}

// The host kind as the socket component names it; none without a link.
QByteArray HostKind()
{
    if (const auto& source = HostKindSource())
        return source();
    hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
    return link ? link->SocketMgr().Server_Type() : QByteArray();
}

// The distinct values of one group in the order they first occur, with the text each
// node shows.
struct GroupValues {
    QSet<ValueKey> seen;
    std::vector<std::pair<QString, QString>> valueAndText;

    // True the first time a value is offered.
    bool Fresh(QByteArrayView value)
    {
        const qsizetype before = seen.size();
        seen.insert(ValueKey{value});
        return seen.size() != before;
    }
    void Add(QByteArrayView value, const QString& text) { valueAndText.emplace_back(Text(value), text); }
    void AddShown(QByteArrayView value)
    {
        if (Fresh(value)) {
            const QString text = Text(value);
            valueAndText.emplace_back(text, text);
        }
    }
    // In text order; equal texts keep the order of first occurrence.
    void Sort()
    {
        // QString's order is StrComp's binary order: code unit by code unit, a prefix first.
        std::stable_sort(valueAndText.begin(), valueAndText.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    }
};

struct UserRecords {
    QByteArrayView user;  // trailing blanks removed
    std::vector<size_t> records;
};

// The users of the list in the order they first occur, each with its records; one pass.
std::vector<UserRecords> GroupByUser(const std::vector<hostlink::typPrintFileEntry>& files)
{
    std::vector<UserRecords> users;
    QHash<ValueKey, size_t> at;
    for (size_t i = 1; i < files.size(); ++i) {
        const ValueKey user{RightTrimmed(FieldOf(files[i], kUserAt, kUserWidth))};
        auto it = at.constFind(user);
        if (it == at.constEnd()) {
            it = at.insert(user, users.size());
            users.push_back({user.value, {}});
        }
        users[*it].records.push_back(i);
    }
    return users;
}

// One group node and its values under the branch.
void AddGroup(PrintFileTree& tree, QTreeWidgetItem* branch, const QString& user, const char* groupCode,
              const char* groupText, bool sorted, const char* valueCode, GroupValues& values)
{
    QTreeWidgetItem* group = nullptr;
    Quietly([&] { group = tree.AddNode(branch, NodeKey(user, groupCode), QString::fromLatin1(groupText), user, sorted); });
    if (!group)
        return;
    if (sorted)
        values.Sort();
    for (const auto& [value, text] : values.valueAndText)
        Quietly([&] { tree.AddNodeInOrder(group, NodeKey(user, valueCode, value), text, user); });
}

// What one user's branch shows, gathered from its records before any node is made.
struct BranchValues {
    const UserRecords* of = nullptr;
    QString user;
    GroupValues dates, programs, programTitles, reportTitles, jobs;
    // The missing titles share one node: an empty value no real title can have.
    bool missing = false;
    // Job values are made, not sliced: they are kept here (never moved) while the views of
    // `jobs.seen` point at them.
    std::vector<std::array<char, 6>> jobValues;

    // The nodes the branch will have: the user, All Files, five groups and their values.
    qsizetype Nodes() const
    {
        return qsizetype(7 + dates.valueAndText.size() + programs.valueAndText.size() +
                         programTitles.valueAndText.size() + reportTitles.valueAndText.size() +
                         jobs.valueAndText.size() + (missing ? 1 : 0));
    }
};

void Collect(const std::vector<hostlink::typPrintFileEntry>& files, const UserRecords& of, bool nebu, BranchValues& v)
{
    v.of = &of;
    v.user = Text(of.user);
    for (GroupValues* g : {&v.dates, &v.programs, &v.programTitles, &v.reportTitles, &v.jobs})
        g->seen.reserve(qsizetype(of.records.size()));
    for (size_t i : of.records) {
        const hostlink::typPrintFileEntry& r = files[i];
        v.dates.AddShown(FieldOf(r, kDateAt, kDateWidth));
        v.programs.AddShown(Trimmed(FieldOf(r, kProgramAt, kProgramWidth)));
        v.programTitles.AddShown(Trimmed(FieldOf(r, kProgramTitleAt, kProgramTitleWidth)));
        const QByteArrayView title = FieldOf(r, kReportTitleAt, kReportTitleWidth);
        if (IsMissingTitle(title))
            v.missing = true;
        else
            v.reportTitles.AddShown(Trimmed(title));
    }
    v.jobValues.resize(of.records.size());
    size_t made = 0;
    for (size_t i : of.records) {
        const QByteArrayView field = FieldOf(files[i], kJobAt, kJobWidth);
        std::array<char, 6>& slot = v.jobValues[made++];
        JobValueInto(field, slot);
        const QByteArrayView value(slot.data(), qsizetype(slot.size()));
        // On the Linux-hosted host the node shows the field as the first record stores it.
        if (v.jobs.Fresh(value))
            v.jobs.Add(value, nebu ? Text(field) : Text(value));
    }
    // The views are not needed once the values are gathered.
    for (GroupValues* g : {&v.dates, &v.programs, &v.programTitles, &v.reportTitles, &v.jobs})
        g->seen = QSet<ValueKey>();
}

// Makes the branch of one user and adds it to the tree; answers its All Files node.
QTreeWidgetItem* BuildBranch(PrintFileTree& tree, BranchValues& v)
{
    const QString& user = v.user;
    QTreeWidgetItem* branch = tree.NewBranch(user, user, user, true);
    if (!branch)
        return nullptr;
    QTreeWidgetItem* allFiles = nullptr;
    Quietly([&] {
        allFiles = tree.AddNode(branch, NodeKey(user, kCodeAllFiles), QStringLiteral("All Files"), user, false);
    });
    AddGroup(tree, branch, user, kCodeDates, "Dates", false, kCodeDate, v.dates);
    AddGroup(tree, branch, user, kCodePrograms, "Program Name", true, kCodeProgram, v.programs);
    AddGroup(tree, branch, user, kCodeProgramTitles, "Program Title", true, kCodeProgramTitle, v.programTitles);
    QTreeWidgetItem* titles = nullptr;
    Quietly([&] {
        titles = tree.AddNode(branch, NodeKey(user, kCodeReportTitles), QStringLiteral("Report Title"), user, true);
    });
    if (titles) {
        v.reportTitles.Sort();
        for (const auto& [value, text] : v.reportTitles.valueAndText)
            Quietly([&] { tree.AddNodeInOrder(titles, NodeKey(user, kCodeReportTitle, value), text, user); });
        // Among the titles at its sorted place.
        if (v.missing)
            Quietly([&] {
                tree.AddNode(titles, NodeKey(user, kCodeMissingTitle), QString::fromLatin1(kMissingTitleText), user, false);
            });
    }
    AddGroup(tree, branch, user, kCodeJobs, "Job#", true, kCodeJob, v.jobs);

    tree.AddBranch(branch);
    return allFiles;
}

}  // namespace

void SetTreeHostKindSourceForTesting(std::function<QByteArray()> source) { HostKindSource() = std::move(source); }

QString NodeKey(const QString& user, const char* code, const QString& value)
{
    QString key;
    key.reserve(user.size() + 5 + value.size());
    key += user;
    key += kKeySeparator;
    key += QLatin1StringView(code);
    key += value;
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

QByteArray JobValue(QByteArrayView jobField)
{
    QByteArray value = jobField.first(std::min<qsizetype>(1, jobField.size())).toByteArray();
    const qint64 number = jobField.size() > 1 ? hostlink::NumericValue(jobField.sliced(1)) : 0;
    value += QByteArray::number(number).rightJustified(5, '0');
    return value;
}


IndexKey::IndexKey(QString text)
    : key(std::move(text)), hash(QuickHash(key.constData(), size_t(key.size()) * sizeof(QChar), 0))
{
}

size_t qHash(const IndexKey& key, size_t seed) noexcept { return key.hash ^ seed; }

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
    auto* node = new TreeNode(key, tag, sortedChildren);
    node->setText(0, text);
    if (!icon_.isNull())
        node->setIcon(0, icon_);
    return node;
}

void PrintFileTree::Register(QTreeWidgetItem* item)
{
    TreeNode* node = AsNode(item);
    node->slot_ = order_.size();
    order_.push_back(node);
    byKey_.insert(IndexKey{node->key_}, node);
}

QTreeWidgetItem* PrintFileTree::IndexNewNode(const QString& key, const QString& text, const QString& tag,
                                             bool sortedChildren)
{
    // One look-up in the index: a taken key adds nothing.
    const qsizetype before = byKey_.size();
    QTreeWidgetItem*& slot = byKey_[IndexKey{key}];
    if (byKey_.size() == before)
        return nullptr;
    TreeNode* node = AsNode(MakeNode(key, text, tag, sortedChildren));
    slot = node;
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
    if (byKey_.contains(IndexKey{key}))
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
    byKey_.reserve(byKey_.size() + more);
    order_.reserve(order_.size() + size_t(more));
}

QTreeWidgetItem* PrintFileTree::Node(const QString& key) const { return byKey_.value(IndexKey{key}, nullptr); }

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
        auto it = byKey_.find(IndexKey{node->key_});
        if (it != byKey_.end() && *it == node)
            byKey_.erase(it);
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
    byKey_.clear();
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
    Quietly([] { CompactRemovedFiles(); });

    // Hidden and not painted while it fills; painted again on every road out.
    const bool painted = tree.updatesEnabled();
    struct Paint {
        PrintFileTree& tree;
        bool painted;
        ~Paint() { tree.setUpdatesEnabled(painted); }
    } paint{tree, painted};
    Quietly([&] {
        tree.setVisible(false);
        tree.setUpdatesEnabled(false);
    });
    Quietly([] { util::Add_status(1, QStringLiteral("SetupTree 1")); });

    QTreeWidgetItem* firstNode = nullptr;
    Quietly([&] {
        const bool nebu = HostKind() == "NEBU";
        const std::vector<hostlink::typPrintFileEntry>& files = h.gPrintFiles;
        // The values of every user without a node first, so that the index takes all the
        // nodes at once.
        const std::vector<UserRecords> users = GroupByUser(files);
        std::vector<BranchValues> branches;
        branches.reserve(users.size());
        qsizetype nodes = 0;
        for (const UserRecords& user : users) {
            if (tree.NodeExists(Text(user.user)))
                continue;
            branches.emplace_back();
            Quietly([&] { Collect(files, user, nebu, branches.back()); });
            nodes += branches.back().Nodes();
        }
        tree.ReserveNodes(nodes);
        bool first = true;
        for (BranchValues& branch : branches) {
            QTreeWidgetItem* allFiles = nullptr;
            Quietly([&] { allFiles = BuildBranch(tree, branch); });
            if (!first)
                continue;
            first = false;
            firstNode = allFiles;
            Quietly([&] {
                if (QTreeWidgetItem* userNode = tree.Node(branch.user)) {
                    userNode->setExpanded(true);
                    tree.SelectNode(userNode);
                }
            });
        }
    });

    Quietly([] { util::Add_status(1, QStringLiteral("SetupTree 2")); });
    Quietly([&] {
        tree.setUpdatesEnabled(painted);
        tree.setVisible(true);
    });
    Quietly([&] {
        if (firstNode && Browser().gstrSelectedNodeKey.isEmpty() && click)
            click(firstNode);
    });
    Quietly([] { util::Add_status(1, QStringLiteral("SetupTree 3")); });
    Quietly([&] { PreserveTreeNodes(tree, false, click); });
    Quietly([] { util::Add_status(1, QStringLiteral("SetupTree done")); });
}

}  // namespace browser
